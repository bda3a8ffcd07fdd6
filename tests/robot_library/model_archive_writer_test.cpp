/*
 * Packs a robot's plain model folders into its encrypted archive and checks the outcome on a
 * temporary library directory. Most tests write sample model files, call
 * encryptPlainRobotResources and then decrypt and unzip the result with the probe helpers, so that
 * names, order and bytes can be compared with what was written. A TestArchiveKey supplies the key
 * for as long as it is in scope, so where it is declared decides whether packing can succeed. File
 * collection and zipping are also called directly, for links and for a device that stops accepting
 * data.
 */
#include "robot_library/model_archive_writer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "robot_library/zip_entry_checks.h"
#include "support/model_archive_probe.h"

namespace orvo {
namespace {

const QString kType = QStringLiteral("kuka_kr6r900sixx");

// The file name is the lower-cased type, while the directory is looked up with the type as given.
// The parts are joined without a separator, so robotDir has to end in a slash.
QString archivePath(const test::TemporaryRobotLibrary& library, const QString& type = kType)
{
    return library.robotDir(type) + type.toLower() + ".3dpkg";
}

// Entries are compared by position, so the files must be passed in the order the archive is
// expected to have. A failing ASSERT leaves this helper but not the test that called it.
void expectArchiveHolds(const QString& path, const QVector<test::ModelFile>& files)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QVector<test::ZipEntryProbe> entries = test::readZipEntries(test::decryptWithCryptopp(file.readAll()));
    ASSERT_EQ(entries.size(), files.size());
    for (int i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].path.toStdString());
        EXPECT_EQ(entries[i].name, files[i].path);
        // Method 8 is deflate in the zip format; an entry that was merely stored (method 0) would
        // fail here even with the right bytes.
        EXPECT_EQ(entries[i].method, 8);
        EXPECT_EQ(entries[i].data, files[i].bytes);
    }
}

TEST(EncryptPlainRobotResources, ArchiveIsTheEncryptedZipOfTheModelFoldersInFolderOrder)
{
    const test::TemporaryRobotLibrary library(false);
    const test::TestArchiveKey key;
    const QVector<test::ModelFile> files = test::writePlainRobot(library, kType, kType, {"stl", "dae", "obj"});
    // The old text shows that a successful call clears the error instead of leaving it as it was.
    QString error = "stale";
    ASSERT_TRUE(encryptPlainRobotResources(kType, error));
    EXPECT_TRUE(error.isEmpty());
    expectArchiveHolds(archivePath(library), files);
    // Packing leaves the plain folders in place, nested ones included; whoever wants only the
    // archive has to delete them.
    EXPECT_TRUE(QDir(library.robotDir(kType)).exists("stl/parts/deeper/3.stl"));
}

TEST(EncryptPlainRobotResources, ExistingArchiveIsKept)
{
    const test::TemporaryRobotLibrary library(false);
    const test::TestArchiveKey key;
    const QVector<test::ModelFile> files = test::writePlainRobot(library, kType, kType);
    QString error;
    ASSERT_TRUE(encryptPlainRobotResources(kType, error));
    // writeFile takes a path relative to the library root, so the root is cut off the front of
    // robotDir.
    library.writeFile(library.robotDir(kType).mid(library.root().size()) + "stl/0.stl", "newer");
    // The second call succeeds without packing again: the archive still matches the files written
    // first, not the "newer" bytes.
    ASSERT_TRUE(encryptPlainRobotResources(kType, error));
    EXPECT_TRUE(error.isEmpty());
    expectArchiveHolds(archivePath(library), files);
}

TEST(EncryptPlainRobotResources, FailuresNameTheirCauseAndLeaveNoArchive)
{
    const test::TemporaryRobotLibrary library(false);
    QString error;
    {
        // The key lives for this block only, so these failures have causes other than a missing
        // key.
        const test::TestArchiveKey key;
        EXPECT_FALSE(encryptPlainRobotResources("abb_missing", error));
        EXPECT_EQ(error, "found no resource directory for robot abb_missing");
        EXPECT_FALSE(encryptPlainRobotResources("../abb_x", error));
        EXPECT_EQ(error, "found no resource directory for robot ../abb_x");

        // A dae folder alone does not make a robot packable.
        test::writePlainRobot(library, "abb_dae", kType, {"dae"});
        EXPECT_FALSE(encryptPlainRobotResources("abb_dae", error));
        EXPECT_EQ(error, "necessary 3d model folder(s) is missing");
        EXPECT_FALSE(QFile::exists(archivePath(library, "abb_dae")));
    }
    // The models are complete now but the key went out of scope above, which leaves the key as the
    // one cause of failure.
    test::writePlainRobot(library, kType, kType);
    EXPECT_FALSE(encryptPlainRobotResources(kType, error));
    EXPECT_EQ(error, "the model archive key is not set (set ORVO_MODEL_ARCHIVE_KEY and ORVO_MODEL_ARCHIVE_IV or call "
                     "setModelArchiveKey)");
    EXPECT_FALSE(QFile::exists(archivePath(library)));
}

TEST(EncryptPlainRobotResources, ModelsBeyondTheSizeCapFailTheWholeArchive)
{
    const test::TemporaryRobotLibrary library(false);
    const test::TestArchiveKey key;
    test::writePlainRobot(library, kType, kType);
    // A sparse file: one byte above the cap costs no disk space and is refused before it is read.
    QFile huge(library.robotDir(kType) + "obj/huge.obj");
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.resize(kMaxZipContentBytes + 1));
    huge.close();
    QString error;
    EXPECT_FALSE(encryptPlainRobotResources(kType, error));
    // The message is the general one for packing and does not tell which file was too large.
    EXPECT_EQ(error, "failed to compress and encrypt 3d model folder(s)");
    EXPECT_FALSE(QFile::exists(archivePath(library)));
}

TEST(CollectFilesRecursively, SymbolicLinksAreNotFollowed)
{
    const test::TemporaryRobotLibrary library(false);
    const test::TestArchiveKey key;
    const QVector<test::ModelFile> files = test::writePlainRobot(library, kType, kType, {"stl"});
    const QString stl = library.robotDir(kType) + "stl";
    library.writeFile("outside/secret.stl", "secret");
    // The first link points back to a folder above itself, so following it would descend again and
    // again. The other two lead to a directory and to a file outside the robot's folder.
    ASSERT_TRUE(QFile::link(stl, stl + "/parts/loop"));
    ASSERT_TRUE(QFile::link(library.root() + "outside", stl + "/outside"));
    ASSERT_TRUE(QFile::link(library.root() + "outside/secret.stl", stl + "/secret.stl"));
    QStringList names;
    // Paths are taken relative to the robot directory, not to stl, to match the "stl/..." form of
    // ModelFile::path.
    for (const QFileInfo& file : collectFilesRecursively(stl))
        names << QDir(library.robotDir(kType)).relativeFilePath(file.absoluteFilePath());
    QStringList expected;
    for (const test::ModelFile& file : files)
        expected << file.path;
    EXPECT_EQ(names, expected);
    QString error;
    ASSERT_TRUE(encryptPlainRobotResources(kType, error));
    expectArchiveHolds(archivePath(library), files);
}

// A device that takes a few bytes and then refuses to write, as a full disk does.
class FullDevice : public QBuffer
{
protected:
    qint64 writeData(const char* data, qint64 size) override
    {
        // A write is taken whole or refused: with 150 bytes held, 50 more are accepted (200) and
        // 51 are not. Returning -1 is how a QIODevice reports a write error.
        if (buffer().size() + size > 200)
            return -1;
        return QBuffer::writeData(data, size);
    }
};

TEST(ZipModelFolders, WriteFailureFailsTheZip)
{
    const test::TemporaryRobotLibrary library(false);
    test::writePlainRobot(library, kType, kType, {"stl"});
    FullDevice device;
    ASSERT_TRUE(device.open(QIODevice::WriteOnly));
    EXPECT_FALSE(zipModelFolders(device, {library.robotDir(kType) + "stl"}, library.robotDir(kType)));
    // The same folder zips without trouble into an ordinary buffer, so the failure above comes
    // from the device and not from the input.
    QBuffer buffer;
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    EXPECT_TRUE(zipModelFolders(buffer, {library.robotDir(kType) + "stl"}, library.robotDir(kType)));
}

} // namespace
} // namespace orvo
