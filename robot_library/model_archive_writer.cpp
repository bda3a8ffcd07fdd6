/*
 * Packs a robot's plain model folders into one encrypted archive. Control runs from the resource
 * directory lookup through the folder search to zipping, encrypting and saving, and the first step
 * that fails ends the chain with false. The zip exists only in a memory buffer, so the save step
 * is handed ciphertext and nothing else. The archive reader's process-wide cache is emptied after
 * a successful save, because it is keyed by path and would not notice the new content.
 */
#include "model_archive_writer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <orvo/model_archive.h>
#include <orvo/robot_resources.h>
#include <orvo_util/file_utils.h>

#include "model_archive_cipher.h"
#include "model_archive_reader.h"
#include "robot_resource_files.h"
#include "zip_entry_checks.h"

namespace orvo {

namespace {

// Entry parameters of the archive format: deflate at zlib's default level, a raw deflate stream (negative
// window bits, as zip requires), zlib's default memory level and strategy.
constexpr int kEntryMethod = Z_DEFLATED;
constexpr int kEntryLevel = Z_DEFAULT_COMPRESSION;
constexpr int kEntryWindowBits = -MAX_WBITS;
constexpr int kEntryMemoryLevel = 8;
constexpr int kEntryStrategy = Z_DEFAULT_STRATEGY;

QString tr(const char* text)
{
    return QCoreApplication::translate("orvo", text);
}

// Adds one file as one entry, reading it whole into memory first. The null password and the raw
// flag of false leave the entry a normal, unencrypted zip entry: encryption is applied later to
// the finished zip as a whole.
bool addEntry(QuaZip& zip, const QFileInfo& source, const QString& name)
{
    QFile input(source.absoluteFilePath());
    if (!input.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = input.readAll();
    // readAll reports no error of its own; a read that broke off shows only as fewer bytes than
    // the file's size.
    if (bytes.size() != input.size())
        return false;
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::WriteOnly, QuaZipNewInfo(name, source.absoluteFilePath()), nullptr, 0, kEntryMethod,
                    kEntryLevel, false, kEntryWindowBits, kEntryMemoryLevel, kEntryStrategy))
        return false;
    const bool written = entry.write(bytes) == bytes.size();
    // Closing flushes the rest of the deflate stream and finishes the entry, so the error state is
    // meaningful only afterwards.
    entry.close();
    return written && entry.getZipError() == ZIP_OK;
}

} // namespace

// The recursion ends because "." and ".." are left out and links are skipped. A missing or empty
// folder gives an empty list.
QFileInfoList collectFilesRecursively(const QString& folder)
{
    QFileInfoList files;
    // Without QDir::System, sockets, pipes and devices are not listed either: nothing that could block.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir())
            files += collectFilesRecursively(entry.absoluteFilePath());
        else
            files.push_back(entry);
    }
    return files;
}

bool zipModelFolders(QIODevice& zipDevice, const QStringList& modelFolders, const QString& resourceFolder)
{
    QuaZip zip(&zipDevice);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    const QDir resourceDir(resourceFolder);
    qint64 total = 0;
    bool complete = true;
    for (const QString& folder : modelFolders) {
        for (const QFileInfo& file : collectFilesRecursively(folder)) {
            // Counted before the file is opened, so the file that would pass the limit is never
            // read into memory.
            total += file.size();
            const QString name = resourceDir.relativeFilePath(file.absoluteFilePath());
            // The order matters: size and name are checked before addEntry touches the zip. With
            // the resource folder /r, the file /r/stl/0.stl gets the name "stl/0.stl".
            complete = total <= kMaxZipContentBytes && isSafeZipEntryName(name) && addEntry(zip, file, name);
            if (!complete)
                break;
        }
        if (!complete)
            break;
    }
    // Writes the central directory, without which the zip cannot be opened; a failure here shows
    // only in the error state read next.
    zip.close();
    return complete && zip.getZipError() == ZIP_OK;
}

bool zipAndEncryptModelFolders(const QString& archivePath, const QStringList& modelFolders,
                               const QString& resourceFolder, QString& error)
{
    const QString failed = tr("failed to compress and encrypt 3d model folder(s)");
    QBuffer zipBytes;
    if (!zipBytes.open(QIODevice::WriteOnly) || !zipModelFolders(zipBytes, modelFolders, resourceFolder)) {
        error = failed;
        return false;
    }
    // A failed encryption has already put its own text in the error, so the general text must not
    // replace it.
    const std::optional<QByteArray> encrypted = encryptModelArchive(zipBytes.buffer(), &error);
    if (!encrypted)
        return false;
    if (!saveFile(archivePath, *encrypted, false)) {
        error = failed;
        return false;
    }
    forgetCachedModelArchive();
    return true;
}

bool writeModelArchive(const QString& resourceFolder, const QString& archivePath, QString& error)
{
    const QStringList folders = getValidModelFolders(QDir(resourceFolder));
    if (folders.isEmpty()) {
        error = tr("necessary 3d model folder(s) is missing");
        return false;
    }
    return zipAndEncryptModelFolders(archivePath, folders, resourceFolder, error);
}

bool encryptPlainRobotResources(const QString& robotType, QString& error)
{
    error.clear();
    const QString resourceFolder = robotResourceDir(robotType);
    if (resourceFolder.isEmpty() || !QFileInfo::exists(resourceFolder)) {
        error = tr("found no resource directory for robot %1").arg(robotType);
        return false;
    }
    // An archive that is already there counts as success and is left untouched, even when the
    // plain folders have changed since.
    if (QDir(resourceFolder).exists(modelArchiveFileName(robotType)))
        return true;
    return writeModelArchive(resourceFolder, resourceFolder + modelArchiveFileName(robotType), error);
}

} // namespace orvo
