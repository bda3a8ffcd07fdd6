#pragma once

#include <functional>

#include <QByteArray>
#include <QString>

namespace orvo {

/// A model file that is read only when it is loaded: from bytes held in memory, from a function that
/// supplies them, or from the file at its path.
struct LazyFileReader
{
    /// The bytes: data when it is not empty, otherwise what callable returns when it is set, otherwise
    /// the file at path (a regular file of at most kMaxModelFileBytes). Empty bytes and a text in
    /// @p error when the file cannot be read or nothing came.
    QByteArray read(QString* error = nullptr) const;

    QString path;                    ///< the file's path; it also names the model in the cache
    QByteArray data;                 ///< the file's bytes when already in memory
    std::function<QByteArray()> callable; ///< supplies the bytes in place of the file at path when set
};

/// Largest model file read from disk: 256 MiB, far above a detailed link mesh.
constexpr qint64 kMaxModelFileBytes = qint64(256) << 20;

} // namespace orvo
