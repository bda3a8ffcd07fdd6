/*
 * Fetches a model's bytes from memory, the callable or the disk, in that order. The first source
 * that is set decides: an empty result from the callable is a failure, not a reason to try the
 * file.
 */
#include <orvo_collision_model_manager/lazy_file_reader.h>

#include <QFile>
#include <QFileInfo>

namespace orvo {

QByteArray LazyFileReader::read(QString* error) const
{
    // Gives every failure the same form: empty bytes, plus the text if the caller asked for it.
    const auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return QByteArray();
    };
    if (!data.isEmpty())
        return data;
    if (callable) {
        QByteArray bytes = callable();
        return bytes.isEmpty() ? fail(QStringLiteral("No bytes for model %1.").arg(path)) : bytes;
    }
    // Only regular files of bounded size: a fifo or device would block or never end.
    const QFileInfo info(path);
    if (!info.isFile())
        return fail(QStringLiteral("Model file %1 does not exist.").arg(path));
    if (info.size() > kMaxModelFileBytes)
        return fail(QStringLiteral("Model file %1 is too large.").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Model file %1 cannot be opened: %2").arg(path, file.errorString()));
    // Caps the read as well, because the file can grow after its size was checked.
    QByteArray bytes = file.read(kMaxModelFileBytes);
    return bytes.isEmpty() ? fail(QStringLiteral("Model file %1 is empty.").arg(path)) : bytes;
}

} // namespace orvo
