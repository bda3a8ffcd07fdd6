/*
 * Finds a robot's model files, in plain folders or in the encrypted archive, and runs a loader
 * over them, checking the result code, the readers and the logged text. The fixture tests build a
 * robot in a temporary library and call getRobotModelReaders through read(), which leaves its
 * output in m_readers and m_chosen for the assertions. The tests of loadModelsUsingReaders need no
 * files: they pass made-up readers and a LoaderSpy, whose counters show whether the call waited
 * for the tasks it had started. Decrypted archives are cached by path, so a test that rewrites an
 * archive in place must drop that cache before reading again.
 */
#include <orvo/model_readers.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <orvo/model_archive.h>

#include "robot_library/model_archive_reader.h"
#include "support/message_recorder.h"
#include "support/model_archive_probe.h"
#include "support/qt_printers.h"
#include "support/temporary_robot_library.h"

namespace orvo {
namespace {

using Kind = RobotResourceLoadingResult::Type;
const QString kRobot = QStringLiteral("kuka_test6");

// Sorted, so that the tests on plain folders do not depend on the order in which a directory is
// listed.
QStringList fileNames(const QVector<LazyFileReader>& readers)
{
    QStringList names;
    for (const LazyFileReader& reader : readers)
        names.push_back(QFileInfo(reader.path).fileName());
    names.sort();
    return names;
}

class GetRobotModelReadersTest : public testing::Test
{
protected:
    // The content of each file contains its name, so no two files written by one call are alike.
    void writeModels(const QString& folder, const QStringList& names) const
    {
        const QString dir = m_library.robotDir(kRobot).mid(m_library.root().size());
        for (const QString& name : names)
            m_library.writeFile(dir + folder + QLatin1Char('/') + name, "bytes of " + name.toUtf8());
    }
    // The order of types is the order of preference: by default obj is tried before stl. Each call
    // overwrites m_readers and m_chosen, so check them before reading again.
    RobotResourceLoadingResult read(const QStringList& types = {"obj", "stl"})
    {
        return getRobotModelReaders(kRobot, types, m_readers, m_chosen);
    }
    // Packs the plain folders into the archive and removes them.
    void encrypt()
    {
        // The folders must go after packing, because packing keeps them and a later read could
        // then be served from the plain files. A failing ASSERT ends this helper only; the test
        // itself goes on.
        QString error;
        ASSERT_TRUE(encryptPlainRobotResources(kRobot, error)) << error.toStdString();
        for (const char* folder : {"stl", "dae", "obj"})
            QDir(m_library.robotDir(kRobot) + folder).removeRecursively();
    }

    test::TemporaryRobotLibrary m_library{false};
    test::TestArchiveKey m_key;
    // Both outputs start with old content, so a test that expects them empty also proves that the
    // call cleared them.
    QVector<LazyFileReader> m_readers{LazyFileReader{"stale", {}, {}}};
    QString m_chosen = "stale";
};

TEST_F(GetRobotModelReadersTest, PlainFolderOfFirstTypeWins)
{
    m_library.writeAlgo(kRobot, test::TemporaryRobotLibrary::sampleAlgo("kuka_kr6r900sixx"));
    // The upper-case suffix shows that files are matched to a type without regard to case.
    writeModels("stl", {"0.stl", "1.STL"});
    EXPECT_EQ(read().type, Kind::Success);
    EXPECT_EQ(m_chosen, QStringLiteral("stl"));
    EXPECT_EQ(fileNames(m_readers), (QStringList{"0.stl", "1.STL"}));
    for (const LazyFileReader& reader : m_readers) {
        // Readers for plain files carry just the path; their bytes are not loaded at this stage.
        EXPECT_TRUE(reader.data.isEmpty());
        EXPECT_TRUE(QFileInfo(reader.path).isFile());
    }
    // The stl folder is still there, but obj comes first in the default list and now wins. The
    // text file in it is left out because of its suffix.
    writeModels("obj", {"0.obj", "notes.txt"});
    EXPECT_EQ(read().type, Kind::Success);
    EXPECT_EQ(m_chosen, QStringLiteral("obj"));
    EXPECT_EQ(fileNames(m_readers), QStringList{"0.obj"});
}

TEST_F(GetRobotModelReadersTest, FolderIsListedAsSpelledOnDisk)
{
    m_library.writeAlgo(kRobot, test::TemporaryRobotLibrary::sampleAlgo("kuka_kr6r900sixx"));
    // Where the file system tells cases apart, opening "stl" would miss this folder, so it has to
    // be listed under its real name. The chosen type still comes back as the caller spelled it.
    writeModels("STL", {"0.stl", "1.stl"});
    EXPECT_EQ(read().type, Kind::Success);
    EXPECT_EQ(m_chosen, QStringLiteral("stl"));
    EXPECT_EQ(fileNames(m_readers), (QStringList{"0.stl", "1.stl"}));
}

TEST_F(GetRobotModelReadersTest, EmptyFolderIsSuccessWithoutReaders)
{
    m_library.writeAlgo(kRobot, test::TemporaryRobotLibrary::sampleAlgo("kuka_kr6r900sixx"));
    // A folder that exists settles the choice even when it is empty: the result is Success with no
    // readers, not ModelFileNotFound.
    QDir().mkpath(m_library.robotDir(kRobot) + "obj");
    EXPECT_EQ(read().type, Kind::Success);
    EXPECT_EQ(m_chosen, QStringLiteral("obj"));
    EXPECT_TRUE(m_readers.isEmpty());
}

TEST_F(GetRobotModelReadersTest, MissingRobotOrModels)
{
    // Nothing has been written for the robot yet. The failure still clears both outputs, which
    // held old values.
    EXPECT_EQ(read().type, Kind::RobotNotFound);
    EXPECT_TRUE(m_readers.isEmpty());
    EXPECT_TRUE(m_chosen.isEmpty());
    // A type that steps out of its directory is answered like an unknown robot.
    EXPECT_EQ(getRobotModelReaders("../kuka_test6", {"stl"}, m_readers, m_chosen).type, Kind::RobotNotFound);
    // With its parameters on disk the robot is known, so the same call now reports the missing
    // models instead.
    m_library.writeAlgo(kRobot, test::TemporaryRobotLibrary::sampleAlgo("kuka_kr6r900sixx"));
    const RobotResourceLoadingResult missing = read();
    EXPECT_EQ(missing.type, Kind::ModelFileNotFound);
    EXPECT_EQ(missing.robotType, kRobot);
    // An archive of zero bytes counts as present but unreadable, which is a different result from
    // having no models at all.
    m_library.writeFile(m_library.robotDir(kRobot).mid(m_library.root().size()) + "kuka_test6.3dpkg", QByteArray());
    EXPECT_EQ(read().type, Kind::ModelFileParseFailed);
    // An empty type list is a mistake of the caller, so it is raised as a logic_error and not
    // returned as a loading result.
    try {
        read({});
        ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Model type is not set for loading robot models.");
    }
}

TEST_F(GetRobotModelReadersTest, ArchiveEntriesOfTheFirstTypeInArchiveOrder)
{
    const QVector<test::ModelFile> files = test::writePlainRobot(m_library, kRobot, "kuka_kr6r900sixx");
    encrypt();
    EXPECT_EQ(read().type, Kind::Success);
    EXPECT_EQ(m_chosen, QStringLiteral("obj"));
    const QString archive = m_library.robotDir(kRobot) + "kuka_test6.3dpkg";
    QVector<test::ModelFile> expected;
    // The files are filtered but not sorted, because the readers are expected in the order of the
    // archive.
    for (const test::ModelFile& file : files) {
        if (file.path.startsWith("obj/"))
            expected.push_back(file);
    }
    ASSERT_EQ(m_readers.size(), expected.size());
    for (int i = 0; i < m_readers.size(); ++i) {
        // The archive is treated like a directory in these paths: an entry obj/0.obj becomes
        // <robot dir>/kuka_test6.3dpkg/obj/0.obj. Unlike readers for plain files, these already
        // hold their bytes.
        EXPECT_EQ(m_readers[i].path, QDir(archive).filePath(expected[i].path));
        EXPECT_EQ(m_readers[i].data, expected[i].bytes);
    }
    // The archive has no dae entries, so the second type is used. "STL" matches the entries under
    // stl/, and m_chosen keeps the spelling of the request.
    EXPECT_EQ(read({"dae", "STL"}).type, Kind::Success);
    EXPECT_EQ(m_chosen, QStringLiteral("STL"));
    EXPECT_EQ(m_readers.size(), expected.size());
    EXPECT_EQ(read({"dae"}).type, Kind::ModelFileNotFound);
}

TEST_F(GetRobotModelReadersTest, UnreadableArchives)
{
    m_library.writeAlgo(kRobot, test::TemporaryRobotLibrary::sampleAlgo("kuka_kr6r900sixx"));
    const QString archive = m_library.robotDir(kRobot).mid(m_library.root().size()) + "kuka_test6.3dpkg";
    // In turn: an entry that climbs out of its folder, an entry with an absolute path, an archive
    // that decrypts to something other than a zip, and bytes that were not encrypted at all. One
    // bad entry name rejects the whole archive.
    const QByteArray archives[] = {
        test::encryptWithCryptopp(test::makeZip({{"obj/../../0.obj", "v 0 0 0"}})),
        test::encryptWithCryptopp(test::makeZip({{"/obj/0.obj", "v 0 0 0"}})),
        test::encryptWithCryptopp("not a zip"),
        QByteArray(48, 'x'),
    };
    for (const QByteArray& bytes : archives) {
        m_library.writeFile(archive, bytes);
        // The same path for every case: the archive cache would hand back the bytes of the last one.
        forgetCachedModelArchive();
        EXPECT_EQ(read().type, Kind::ModelFileParseFailed);
        EXPECT_TRUE(m_readers.isEmpty());
    }
}

TEST_F(GetRobotModelReadersTest, EmptyArchiveEntryNeverReadsTheDisk)
{
    m_library.writeAlgo(kRobot, test::TemporaryRobotLibrary::sampleAlgo("kuka_kr6r900sixx"));
    writeModels("stl", {"0.stl"});
    // This file goes into the archive with no content, so its reader has empty data, just like a
    // reader for a plain file.
    m_library.writeFile(m_library.robotDir(kRobot).mid(m_library.root().size()) + "stl/1.stl", QByteArray());
    encrypt();
    ASSERT_EQ(read().type, Kind::Success);
    ASSERT_EQ(m_readers.size(), 2);
    for (const LazyFileReader& reader : m_readers) {
        SCOPED_TRACE(reader.path.toStdString());
        const bool empty = reader.path.endsWith("1.stl");
        // Empty data must not be taken as a request to open the path, which leads through the
        // archive file. The empty entry simply yields no bytes, while 0.stl yields its own.
        EXPECT_EQ(reader.read().isEmpty(), empty);
    }
}

TEST(CheckModelsCount, LogsAMismatch)
{
    test::MessageRecorder recorder;
    EXPECT_TRUE(checkModelsCount("abb_x", 7, 7));
    EXPECT_TRUE(recorder.messages().isEmpty());
    // The second argument is the number of files read and the third the number expected. A surplus
    // is a mismatch just as a shortage is.
    EXPECT_FALSE(checkModelsCount("abb_x", 8, 7));
    ASSERT_EQ(recorder.messages().size(), 1);
    EXPECT_EQ(recorder.messages()[0].type, QtInfoMsg);
    EXPECT_EQ(recorder.messages()[0].category, QStringLiteral("Robot library"));
    EXPECT_EQ(recorder.messages()[0].text,
              QStringLiteral("The robot of type abb_x should have 7 models, but only 8 model file(s) is read."));
}

// The paths need not exist: each reader already carries data, namely its own file name.
QVector<LazyFileReader> readersOf(const QStringList& names)
{
    QVector<LazyFileReader> readers;
    for (const QString& name : names)
        readers.push_back({QStringLiteral("/robots/abb/abb_x/obj/") + name, name.toUtf8(), {}});
    return readers;
}

/// Records which file each sequence index got and how many tasks ran and finished.
struct LoaderSpy
{
    // The loader may run on several threads at once, so the map is guarded by this mutex and the
    // counters are atomic.
    std::mutex mutex;
    std::map<unsigned int, QString> files;
    std::atomic<int> started{0};
    std::atomic<int> finished{0};

    // The default for failing is the largest unsigned value, an index that no test reaches, so
    // nothing fails unless asked to. The failing task skips the delay, so its failure comes while
    // others may still be sleeping.
    ModelLoader loader(unsigned int failing = ~0u, bool throws = false)
    {
        // The lambda keeps a pointer to this spy, so the spy must outlive every call of the
        // loader.
        return [this, failing, throws](const LazyFileReader& reader, unsigned int index) {
            ++started;
            // Slow enough that a caller that did not wait would return first.
            std::this_thread::sleep_for(std::chrono::milliseconds(index == failing ? 0 : 20));
            {
                const std::lock_guard<std::mutex> lock(mutex);
                files[index] = QFileInfo(reader.path).fileName();
            }
            // Counted before the throw, so that a throwing task also counts as finished.
            ++finished;
            if (index == failing && throws)
                throw std::domain_error("broken mesh");
            return index != failing;
        };
    }
};

TEST(LoadModelsUsingReaders, IndexesCountOverTheThreeGroups)
{
    LoaderSpy spy;
    // The readers are shuffled and vary in case, since files are found by name and not by
    // position. With groups of 3, 2 and 2, the plain numbers get 0 to 2, the A files start at 3
    // and the B files at 5, so B1 is 3 + 2 + 1 = 6.
    const QVector<LazyFileReader> readers = readersOf({"B1.obj", "a0.OBJ", "2.obj", "1.obj", "0.obj", "A1.obj", "B0.obj"});
    EXPECT_EQ(loadModelsUsingReaders("abb_x", readers, "OBJ", 3, 2, 2, spy.loader()).type, Kind::Success);
    const std::map<unsigned int, QString> expected{{0, "0.obj"}, {1, "1.obj"},  {2, "2.obj"}, {3, "a0.OBJ"},
                                                   {4, "A1.obj"}, {5, "B0.obj"}, {6, "B1.obj"}};
    EXPECT_EQ(spy.files, expected);
}

TEST(LoadModelsUsingReaders, MissingFileStopsStartingAndWaits)
{
    LoaderSpy spy;
    test::MessageRecorder recorder;
    const RobotResourceLoadingResult result =
        loadModelsUsingReaders("abb_x", readersOf({"0.obj", "1.obj", "2.obj", "4.obj"}), "obj", 5, 0, 0, spy.loader());
    EXPECT_EQ(result.type, Kind::ModelFileNotFound);
    EXPECT_EQ(result.robotType, QStringLiteral("abb_x"));
    // Tasks 0, 1 and 2 start before the gap at 3 is met; 4.obj exists but is not started. Equal
    // counts of started and finished show that the call waited for the running tasks.
    EXPECT_EQ(spy.started.load(), 3);
    EXPECT_EQ(spy.finished.load(), 3);
    ASSERT_EQ(recorder.messages().size(), 1);
    EXPECT_EQ(recorder.messages()[0].category, QStringLiteral("Robot library"));
    EXPECT_EQ(recorder.messages()[0].text, QStringLiteral("Failed to find robot model file: 3.obj."));
}

TEST(LoadModelsUsingReaders, FailingLoaderIsReportedAfterEveryTask)
{
    LoaderSpy spy;
    test::MessageRecorder recorder;
    const RobotResourceLoadingResult result = loadModelsUsingReaders(
        "abb_x", readersOf({"0.obj", "1.obj", "2.obj", "3.obj", "4.obj"}), "obj", 5, 0, 0, spy.loader(1));
    EXPECT_EQ(result.type, Kind::ModelFileParseFailed);
    // A loader that returns false does not stop the others: all five tasks finish, and one message
    // names the file that failed.
    EXPECT_EQ(spy.finished.load(), 5);
    ASSERT_EQ(recorder.messages().size(), 1);
    EXPECT_EQ(recorder.messages()[0].type, QtInfoMsg);
    EXPECT_EQ(recorder.messages()[0].text, QStringLiteral("Failed to load robot model file: \"1.obj\"."));
}

TEST(LoadModelsUsingReaders, LoaderExceptionKeepsItsTypeAfterEveryTask)
{
    LoaderSpy spy;
    EXPECT_THROW(loadModelsUsingReaders("abb_x", readersOf({"0.obj", "1.obj", "2.obj", "3.obj"}), "obj", 4, 0, 0,
                                        spy.loader(0, true)),
                 std::domain_error);
    // The exception leaves the call only after the other three tasks are done, so none of them
    // still uses the spy when it is destroyed.
    EXPECT_EQ(spy.finished.load(), 4);
    // A loader without a target is refused by an exception of its own type.
    EXPECT_THROW(loadModelsUsingReaders("abb_x", readersOf({"0.obj"}), "obj", 1, 0, 0, ModelLoader()),
                 std::invalid_argument);
}

} // namespace
} // namespace orvo
