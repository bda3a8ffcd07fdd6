/*
 * Moves whole files between disk and memory and copies folder trees, reporting failure through
 * return values and texts. Reading opens a descriptor, examines that descriptor and only then
 * hands it to QFile. JSON loading runs through the same reader with a fixed cap and adds the parse
 * step. Both send their failure texts through one helper, which serves the log and the caller. No
 * state is kept between calls.
 */
#include <orvo_util/file_utils.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonParseError>
#include <QSaveFile>

namespace orvo {

namespace {

void report(const QString& text, bool log, QString* error)
{
    if (log)
        qWarning().noquote() << text;
    if (error)
        *error = text;
}

} // namespace

QByteArray readFile(const QString& path, bool logFailure, QString* error, qint64 maxSize)
{
    const auto fail = [&](const QString& reason) {
        report(QStringLiteral("Cannot read %1: %2").arg(path, reason), logFailure, error);
        return QByteArray();
    };
    // Opened without blocking, so that a FIFO with no writer cannot stall the caller, and judged on
    // what was opened, not on the name, which may change in between.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat status{};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        // A failed fstat ends here too and gets the same text.
        return fail(QStringLiteral("not a regular file"));
    }
    // A file of exactly maxSize bytes passes. Refusing by the reported size first avoids reading a
    // large file just to reject it.
    if (maxSize >= 0 && status.st_size > maxSize) {
        ::close(fd);
        return fail(QStringLiteral("larger than %1 bytes").arg(maxSize));
    }
    QFile file;
    // Once this succeeds, QFile owns the descriptor and closes it on every later return; up to
    // here each exit closes it by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(file.errorString());
    }
    // A file that grows while it is read is cut at the cap plus one byte and refused.
    QByteArray bytes = maxSize >= 0 ? file.read(maxSize + 1) : file.readAll();
    if (maxSize >= 0 && bytes.size() > maxSize)
        return fail(QStringLiteral("larger than %1 bytes").arg(maxSize));
    // An empty file also gives empty bytes, so only the error text tells it from a failure.
    return bytes;
}

bool saveFile(const QString& path, const QByteArray& bytes, bool makeParents)
{
    if (makeParents && !QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // QSaveFile writes a temporary sibling and renames it over the target on commit().
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A short write counts as a failure; cancelling drops the temporary file and keeps the target
    // as it was.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QJsonDocument loadJson(const QString& path, bool logFailure, QString* error)
{
    QString readError;
    // Logging is off for this call because report() below logs the same text, which would
    // otherwise appear twice.
    const QByteArray bytes = readFile(path, false, &readError, kMaxJsonFileSize);
    if (!readError.isEmpty()) {
        report(readError, logFailure, error);
        return {};
    }
    QJsonParseError parseError;
    QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        report(QStringLiteral("Cannot parse %1 at offset %2: %3")
                   .arg(path)
                   .arg(parseError.offset)
                   .arg(parseError.errorString()),
               logFailure, error);
        return {};
    }
    return document;
}

QString copyDir(const QString& from, const QString& to, const QStringList& skipNames)
{
    const QDir source(from);
    if (!source.exists())
        return QStringLiteral("Folder %1 does not exist.").arg(from);
    if (!QDir().mkpath(to))
        return QStringLiteral("Cannot create folder %1.").arg(to);
    const auto entries = source.entryInfoList(QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // Links are neither followed nor recreated, so a link back to a parent folder cannot make
        // the recursion endless.
        if (skipNames.contains(entry.fileName()) || entry.isSymLink())
            continue;
        const QString target = QDir(to).filePath(entry.fileName());
        if (entry.isDir()) {
            // The skip list is passed down and so applies at every depth. The first failure ends
            // the copy, and what was copied before it stays.
            const QString failure = copyDir(entry.filePath(), target, skipNames);
            if (!failure.isEmpty())
                return failure;
            continue;
        }
        // QFile::copy refuses to overwrite, so an existing target has to go first.
        QFile::remove(target);
        if (!QFile::copy(entry.filePath(), target))
            return QStringLiteral("Cannot copy %1 to %2.").arg(entry.filePath(), target);
    }
    return {};
}

std::vector<double> jsonTo_vectorDouble(const QJsonArray& array)
{
    std::vector<double> values;
    values.reserve(static_cast<size_t>(array.size()));
    for (const auto& value : array)
        values.push_back(value.toDouble(0.0));
    return values;
}

} // namespace orvo
