#pragma once

#include <vector>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <QStringList>

namespace orvo {

/// Largest JSON file that loadJson() reads [bytes]: 4 MiB, far above any robot-library file.
constexpr qint64 kMaxJsonFileSize = 4 * 1024 * 1024;

/// The bytes of the regular file at @p path (links are followed), at most @p maxSize of them when
/// @p maxSize is not negative. On failure (no such file, not a regular file such as a FIFO or a device,
/// unreadable, larger than @p maxSize): empty bytes, a text in @p error (when given), and a warning in
/// the default logging category when @p logFailure is true. Never blocks on a special file; never throws.
QByteArray readFile(const QString& path, bool logFailure = false, QString* error = nullptr, qint64 maxSize = -1);

/// Replaces the file at @p path by exactly @p bytes: written to a temporary sibling first and renamed
/// over the old file only when complete, so a failure leaves the old file as it was. With
/// @p makeParents, missing parent folders are created. True on success.
bool saveFile(const QString& path, const QByteArray& bytes, bool makeParents = false);

/// The JSON document in the regular file at @p path of at most kMaxJsonFileSize bytes. When reading or
/// parsing fails: a null document and a text in @p error (when given); a warning when @p logFailure is
/// true. Never throws.
QJsonDocument loadJson(const QString& path, bool logFailure = false, QString* error = nullptr);

/// Copies the content of the folder @p from into @p to (created when missing), recursively; entries
/// whose file name is in @p skipNames are left out. An empty text on success, else what failed.
QString copyDir(const QString& from, const QString& to, const QStringList& skipNames = {});

/// One double per element, in order (a non-number reads as 0).
std::vector<double> jsonTo_vectorDouble(const QJsonArray& array);

} // namespace orvo
