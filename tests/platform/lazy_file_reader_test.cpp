/*
 * Checks where LazyFileReader takes its bytes from and how it reports failure. read() tries the
 * data, then the callable, then the file at the path, so the first test sets all three and removes
 * them one by one.
 */
#include <orvo_collision_model_manager/lazy_file_reader.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvo {
namespace {

TEST(LazyFileReader, PrefersDataThenCallableThenFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("0.stl");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("on disk");
    file.close();

    LazyFileReader reader{path, QByteArray("in memory"), [] { return QByteArray("called"); }};
    EXPECT_EQ(reader.read(), QByteArray("in memory"));
    // Empty data counts as not set, which lets the callable take its turn.
    reader.data.clear();
    EXPECT_EQ(reader.read(), QByteArray("called"));
    reader.callable = nullptr;
    EXPECT_EQ(reader.read(), QByteArray("on disk"));
}

TEST(LazyFileReader, ReportsWhatCannotBeRead)
{
    QTemporaryDir dir;
    QFile(dir.filePath("empty.stl")).open(QIODevice::WriteOnly);
    // The last two sources can be opened or called but yield no bytes, and that counts as an error
    // too.
    const LazyFileReader readers[] = {{dir.filePath("missing.stl"), {}, {}},
                                      {dir.path(), {}, {}},
                                      {dir.filePath("empty.stl"), {}, {}},
                                      {dir.filePath("empty.stl"), {}, [] { return QByteArray(); }}};
    for (const LazyFileReader& reader : readers) {
        SCOPED_TRACE(reader.path.toStdString());
        QString error;
        EXPECT_TRUE(reader.read(&error).isEmpty());
        EXPECT_FALSE(error.isEmpty());
    }
}

} // namespace
} // namespace orvo
