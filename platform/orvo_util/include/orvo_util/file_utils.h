#pragma once

#include <vector>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <QStringList>

namespace orvo {

/// The bytes of the file at @p path. On failure: empty bytes, a text in @p error (when given),
/// and a warning in the default logging category when @p logFailure is true. Never throws.
QByteArray readFile(const QString& path, bool logFailure = false, QString* error = nullptr);

/// Replaces the file at @p path by exactly @p bytes: written to a temporary sibling first and renamed
/// over the old file only when complete, so a failure leaves the old file as it was. With
/// @p makeParents, missing parent folders are created. True on success.
bool saveFile(const QString& path, const QByteArray& bytes, bool makeParents = false);

/// The JSON document in the file at @p path. When reading or parsing fails: a null document and a
/// text in @p error (when given); a warning when @p logFailure is true. Never throws.
QJsonDocument loadJson(const QString& path, bool logFailure = false, QString* error = nullptr);

/// Copies the content of the folder @p from into @p to (created when missing), recursively; entries
/// whose file name is in @p skipNames are left out. An empty text on success, else what failed.
QString copyDir(const QString& from, const QString& to, const QStringList& skipNames = {});

/// One double per element, in order (a non-number reads as 0).
std::vector<double> jsonTo_vectorDouble(const QJsonArray& array);

} // namespace orvo
