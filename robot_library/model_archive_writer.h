#pragma once

#include <QFileInfoList>
#include <QString>
#include <QStringList>

class QIODevice;

namespace orvo {

/// Every regular file below @p folder, depth first: the folder's entries in QDir's default (name) order,
/// each subfolder replaced at its place by its own files. Symbolic links are neither followed nor
/// listed, so a link cycle cannot recurse and no file outside the folder is taken.
QFileInfoList collectFilesRecursively(const QString& folder);

/// Writes into @p zipDevice a zip with one deflated entry per file of @p modelFolders (in list order,
/// each folder in the order of collectFilesRecursively) named by its path relative to @p resourceFolder,
/// with the source file's date and permissions; folders get no entries. False as soon as a file cannot be
/// read whole, an entry cannot be written or closed, a name would not pass isSafeZipEntryName, or the
/// files add up to more than kMaxZipContentBytes: an archive never silently lacks a file.
bool zipModelFolders(QIODevice& zipDevice, const QStringList& modelFolders, const QString& resourceFolder);

/// Zips the model folders (zipModelFolders, in memory), encrypts the zip (encryptModelArchive) and saves
/// it at @p archivePath in one atomic replacement, so that the path never holds a partial or unencrypted
/// archive. False with a translated text in @p error: the key's text when no valid key is set, otherwise
/// "failed to compress and encrypt 3d model folder(s)". Forgets the cached archive on success.
bool zipAndEncryptModelFolders(const QString& archivePath, const QStringList& modelFolders,
                               const QString& resourceFolder, QString& error);

/// Writes the model archive of the plain model folders of @p resourceFolder to @p archivePath: "necessary
/// 3d model folder(s) is missing" when getValidModelFolders finds none, else zipAndEncryptModelFolders.
bool writeModelArchive(const QString& resourceFolder, const QString& archivePath, QString& error);

} // namespace orvo
