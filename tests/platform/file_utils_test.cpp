/*
 * Checks the helpers that read, save and copy files and load JSON, working in a temporary folder.
 * Failure shows in the return value: empty bytes, a null document or false, with a text in the
 * optional error argument. copyDir works the other way round, as it returns the error text itself
 * and an empty string means success.
 */
#include <orvo_util/file_utils.h>

#include <string>

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace orvo {
namespace {

class FileUtils : public ::testing::Test
{
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

TEST_F(FileUtils, MissingFileGivesEmptyBytesAndText)
{
    QString error;
    EXPECT_TRUE(readFile(path("missing.json"), false, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    // Cleared so that the next check cannot pass on the text left by readFile.
    error.clear();
    EXPECT_TRUE(loadJson(path("missing.json"), false, &error).isNull());
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(FileUtils, UnreadableJsonGivesText)
{
    // The file itself reads well; the unclosed array and object make the parser fail.
    ASSERT_TRUE(saveFile(path("bad.json"), "{\"a\": [1, 2", false));
    QString error;
    EXPECT_TRUE(loadJson(path("bad.json"), false, &error).isNull());
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(FileUtils, SaveReplacesAtomicallyAndReadsBack)
{
    // With true the missing folders a/b are created. The second save passes false and works
    // because they exist by then.
    ASSERT_TRUE(saveFile(path("a/b/data.json"), "{\"x\": 1}", true));
    ASSERT_TRUE(saveFile(path("a/b/data.json"), "{\"x\": 2}", false));
    EXPECT_EQ(loadJson(path("a/b/data.json")).object().value("x").toInt(), 2);
    // Data.json must be the sole file, so a temporary file left over from the replacement would
    // show here.
    EXPECT_EQ(QDir(path("a/b")).entryList(QDir::Files), QStringList{"data.json"});
    // A folder that cannot be written keeps the old file and reports failure.
    EXPECT_FALSE(saveFile(path("missing/data.json"), "x", false));
}

TEST_F(FileUtils, CopyDirCopiesRecursivelySkippingNames)
{
    ASSERT_TRUE(saveFile(path("from/x.txt"), "x", true));
    ASSERT_TRUE(saveFile(path("from/sub/y.txt"), "y", true));
    ASSERT_TRUE(saveFile(path("from/skip.txt"), "s", true));
    EXPECT_EQ(copyDir(path("from"), path("to"), {"skip.txt"}), QString());
    EXPECT_EQ(readFile(path("to/sub/y.txt")), "y");
    EXPECT_FALSE(QFile::exists(path("to/skip.txt")));
    EXPECT_FALSE(copyDir(path("nowhere"), path("to2")).isEmpty());
}

TEST_F(FileUtils, ReadsOnlyRegularFilesOfBoundedSize)
{
    // A FIFO without a writer would block an ordinary open; a link to /dev/zero would read forever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo.json")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", path("zero.json")));
    // A link is judged by what it leads to, so a link to the FIFO must be refused like the FIFO
    // itself.
    ASSERT_TRUE(QFile::link(path("fifo.json"), path("fifo_link.json")));
    // One byte more than the cap is the smallest size that must be refused.
    ASSERT_TRUE(saveFile(path("big.json"), QByteArray(kMaxJsonFileSize + 1, ' '), false));
    for (const char* name : {"fifo.json", "zero.json", "fifo_link.json", "big.json"}) {
        SCOPED_TRACE(name);
        QString error;
        EXPECT_TRUE(loadJson(path(name), false, &error).isNull());
        EXPECT_FALSE(error.isEmpty());
        // The big file exceeds the cap for JSON, so readFile is tried just on the three names that
        // lead to no regular file.
        if (std::string(name) != "big.json") {
            error.clear();
            EXPECT_TRUE(readFile(path(name), false, &error).isEmpty());
            EXPECT_FALSE(error.isEmpty());
        }
    }
    // Up to the cap, and through a link to a regular file, a file reads whole.
    ASSERT_TRUE(saveFile(path("data.json"), "{\"x\": 3}", false));
    ASSERT_TRUE(QFile::link(path("data.json"), path("data_link.json")));
    EXPECT_EQ(loadJson(path("data_link.json")).object().value("x").toInt(), 3);
    // The text has 8 bytes, so a limit of 8 is still enough. With 7 the result is empty, not the
    // first 7 bytes.
    EXPECT_EQ(readFile(path("data.json"), false, nullptr, 8), "{\"x\": 3}");
    EXPECT_TRUE(readFile(path("data.json"), false, nullptr, 7).isEmpty());
}

TEST(JsonToVectorDouble, OneDoublePerElement)
{
    // An element that is no number becomes 0.0 instead of being dropped, so the indexes stay in
    // step with the array.
    EXPECT_EQ(jsonTo_vectorDouble(QJsonArray{1.5, "x", -2}), (std::vector<double>{1.5, 0.0, -2.0}));
}

} // namespace
} // namespace orvo
