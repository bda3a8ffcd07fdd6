/*
 * Checks how encrypted model archives, zip files encrypted as a whole, are turned into a list of
 * file names and bytes. The reader keeps the last archive it read in a cache shared by the process
 * and finds it by path alone, so it does not notice when the file changes. For that reason the
 * fixture clears the cache around each test. Most tests build their archives with the helpers, and
 * one has the library write it.
 */
#include "robot_library/model_archive_reader.h"

#include <thread>
#include <vector>

#include <QFile>

#include <gtest/gtest.h>

#include "support/model_archive_probe.h"

namespace orvo {
namespace {

// A failed ASSERT leaves this function but not the calling test. The file is closed on return, so
// the reader finds all bytes on disk.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The order of the entries counts, as they are compared index by index. The two ASSERTs come first
// because the loop dereferences the optional and indexes both lists.
void expectEntries(const std::optional<QVector<ModelArchiveEntry>>& entries, const QVector<test::ModelFile>& files)
{
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), files.size());
    for (int i = 0; i < files.size(); ++i) {
        EXPECT_EQ((*entries)[i].name, files[i].path);
        EXPECT_EQ((*entries)[i].data, files[i].bytes);
    }
}

class ReadModelArchiveEntries : public ::testing::Test
{
protected:
    void SetUp() override { forgetCachedModelArchive(); }
    void TearDown() override { forgetCachedModelArchive(); }

    QString path(const QString& name) const { return library.root() + name; }

    test::TemporaryRobotLibrary library{false};
    // A member, so that the key is in place while the test body writes and reads archives.
    test::TestArchiveKey key;
};

TEST_F(ReadModelArchiveEntries, ReadsTheFilesOfAnArchiveWrittenByTheLibrary)
{
    const QVector<test::ModelFile> files = test::writePlainRobot(library, "abb_irb120", "abb_irb120", {"stl", "obj"});
    QString error;
    // Has to run before the read below, as it makes the archive from the plain files written
    // above.
    ASSERT_TRUE(encryptPlainRobotResources("abb_irb120", error));
    const QString archive = library.robotDir("abb_irb120") + "abb_irb120.3dpkg";
    expectEntries(readModelArchiveEntries(archive), files);
    // Folder entries carry no file and are left out.
    writeBytes(path("folders.3dpkg"), test::encryptWithCryptopp(test::makeZip({{"stl/", {}}, {"stl/0.stl", "zero"}})));
    expectEntries(readModelArchiveEntries(path("folders.3dpkg")), {{"stl/0.stl", "zero"}});
}

TEST_F(ReadModelArchiveEntries, CacheHoldsTheLastArchiveReadUntilAnotherPathIsRead)
{
    const auto archive = [](const QByteArray& data) {
        return test::encryptWithCryptopp(test::makeZip({{"stl/0.stl", data}}));
    };
    writeBytes(path("a.3dpkg"), archive("old"));
    writeBytes(path("b.3dpkg"), archive("b"));
    expectEntries(readModelArchiveEntries(path("a.3dpkg")), {{"stl/0.stl", "old"}});
    // The file now holds new content, but the next read still gives the old one because the path
    // is the cached one.
    writeBytes(path("a.3dpkg"), archive("new"));
    expectEntries(readModelArchiveEntries(path("a.3dpkg")), {{"stl/0.stl", "old"}});
    // An unreadable path leaves the cache as it was.
    EXPECT_FALSE(readModelArchiveEntries(path("missing.3dpkg")));
    expectEntries(readModelArchiveEntries(path("a.3dpkg")), {{"stl/0.stl", "old"}});
    // Reading b takes the place of a in the cache, so the next read of a goes to the disk and
    // finds the new content.
    expectEntries(readModelArchiveEntries(path("b.3dpkg")), {{"stl/0.stl", "b"}});
    expectEntries(readModelArchiveEntries(path("a.3dpkg")), {{"stl/0.stl", "new"}});
    writeBytes(path("a.3dpkg"), archive("newest"));
    // After this call the same path is read afresh, without another archive in between.
    forgetCachedModelArchive();
    expectEntries(readModelArchiveEntries(path("a.3dpkg")), {{"stl/0.stl", "newest"}});
}

TEST_F(ReadModelArchiveEntries, DamagedOrHostileArchivesAreRefusedWithoutException)
{
    const QByteArray zip = test::makeZip({{"stl/0.stl", test::modelBytes(1, 5000)}, {"stl/1.stl", "one"}});
    const QByteArray encrypted = test::encryptWithCryptopp(zip);
    QByteArray flipped = zip;
    // The local header takes 30 bytes and the name 9, so without an extra field the data starts at
    // 39 and offset 60 lies well inside it.
    flipped[60] = char(flipped[60] ^ 0x55); // inside the first entry's deflate stream
    // The text tells which step failed. A wrong length or bad padding stops at decryption;
    // dropping the last 16 bytes keeps a valid length but removes the block with the padding. The
    // later rows decrypt well and fail as a zip. One entry with a parent path, an absolute path or
    // a link refuses the whole archive instead of being skipped.
    const struct
    {
        const char* what;
        QByteArray bytes;
        const char* error;
    } cases[] = {
        {"empty file", {}, "the model archive cannot be read"},
        {"length not a multiple of 16", encrypted.left(encrypted.size() - 3), "the model archive cannot be decrypted"},
        {"bad padding", encrypted.left(encrypted.size() - 16), "the model archive cannot be decrypted"},
        {"no zip", test::encryptWithCryptopp("not a zip at all"), "the model archive cannot be read"},
        {"truncated zip", test::encryptWithCryptopp(zip.left(zip.size() - 30)), "the model archive cannot be read"},
        {"damaged entry", test::encryptWithCryptopp(flipped), "the model archive cannot be read"},
        {"parent entry", test::encryptWithCryptopp(test::makeZip({{"../evil.stl", "x"}})), "the model archive cannot be read"},
        {"absolute entry", test::encryptWithCryptopp(test::makeZip({{"/tmp/evil.stl", "x"}})), "the model archive cannot be read"},
        {"symbolic link", test::encryptWithCryptopp(test::makeZip({{"stl/l", "/etc", true}})), "the model archive cannot be read"},
        {"decompression bomb", test::encryptWithCryptopp(test::makeZip(test::decompressionBomb("stl"))),
         "the model archive cannot be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases use the same path, so an archive accepted by mistake would otherwise answer
        // for the cases after it.
        forgetCachedModelArchive();
        writeBytes(path("bad.3dpkg"), c.bytes);
        QString error;
        EXPECT_FALSE(readModelArchiveEntries(path("bad.3dpkg"), &error));
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(ReadModelArchiveEntries, ConcurrentReadsOfTwoArchivesEachGetTheirOwn)
{
    writeBytes(path("a.3dpkg"), test::encryptWithCryptopp(test::makeZip({{"stl/0.stl", "a"}})));
    writeBytes(path("b.3dpkg"), test::encryptWithCryptopp(test::makeZip({{"stl/0.stl", "b"}})));
    std::vector<std::thread> threads;
    // Each thread counts in its own element, so the counters need no lock, and they are read after
    // all threads have joined.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                // Threads 0 and 2 start with a, threads 1 and 3 with b, and each switches on every
                // turn. The cached archive is thus replaced again and again while others are
                // reading.
                const bool a = (i + t) % 2 == 0;
                const auto entries = readModelArchiveEntries(path(a ? "a.3dpkg" : "b.3dpkg"));
                // The content tells the archives apart, as both hold one entry of the same name.
                if (!entries || entries->size() != 1 || entries->front().data != (a ? "a" : "b"))
                    ++wrong[size_t(t)];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

} // namespace
} // namespace orvo
