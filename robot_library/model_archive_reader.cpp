#include "model_archive_reader.h"

#include <mutex>

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <orvo_util/file_utils.h>

#include "model_archive_cipher.h"
#include "zip_entry_checks.h"

namespace orvo {

namespace {

struct ModelArchiveCache
{
    std::mutex mutex;
    QString cachedModelArchivePath;    ///< path of the archive whose bytes are held
    QByteArray cachedModelArchiveData; ///< its bytes as read from disk, still encrypted
};

ModelArchiveCache& cache()
{
    static ModelArchiveCache instance;
    return instance;
}

QString unreadableArchive()
{
    return QCoreApplication::translate("orvo", "the model archive cannot be read");
}

// The encrypted bytes of the archive, from the cache or from the disk. A QByteArray copy only shares the
// data (atomically reference-counted), so the caller decrypts outside the lock.
std::optional<QByteArray> encryptedArchiveBytes(const QString& archivePath, QString* error)
{
    ModelArchiveCache& c = cache();
    const std::lock_guard<std::mutex> lock(c.mutex);
    if (archivePath != c.cachedModelArchivePath) {
        const QFileInfo file(archivePath);
        QByteArray bytes;
        if (file.isFile() && file.size() <= kMaxZipContentBytes)
            bytes = readFile(archivePath, true);
        if (bytes.isEmpty()) {
            if (error)
                *error = unreadableArchive();
            return std::nullopt;
        }
        c.cachedModelArchivePath = archivePath;
        c.cachedModelArchiveData = bytes;
    }
    return c.cachedModelArchiveData;
}

} // namespace

std::optional<QVector<ModelArchiveEntry>> readModelArchiveEntries(const QString& archivePath, QString* error)
{
    const std::optional<QByteArray> encrypted = encryptedArchiveBytes(archivePath, error);
    if (!encrypted)
        return std::nullopt;
    std::optional<QByteArray> plain = decryptModelArchive(*encrypted, error);
    if (!plain)
        return std::nullopt;

    const auto unreadable = [error]() -> std::optional<QVector<ModelArchiveEntry>> {
        if (error)
            *error = unreadableArchive();
        return std::nullopt;
    };
    QBuffer buffer(&*plain);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip) || !checkedZipEntries(zip))
        return unreadable();
    QVector<ModelArchiveEntry> entries;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info))
            return unreadable();
        if (info.name.endsWith(QLatin1Char('/')))
            continue;
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::ReadOnly))
            return unreadable();
        // checkedZipEntries bounded the declared size, which the zip library never reads beyond; reading
        // into storage of that size spares the growing copies of readAll.
        ModelArchiveEntry entry{info.name, QByteArray(static_cast<int>(info.uncompressedSize), Qt::Uninitialized)};
        const qint64 read = file.read(entry.data.data(), entry.data.size());
        // Closing checks the CRC-32 only of an entry read to its end; a deflate stream that breaks off
        // early shows as fewer bytes than declared.
        file.close();
        if (file.getZipError() != UNZ_OK || read != entry.data.size())
            return unreadable();
        entries.push_back(std::move(entry));
    }
    if (zip.getZipError() != UNZ_OK)
        return unreadable();
    return entries;
}

void forgetCachedModelArchive()
{
    ModelArchiveCache& c = cache();
    const std::lock_guard<std::mutex> lock(c.mutex);
    c.cachedModelArchivePath.clear();
    c.cachedModelArchiveData.clear();
}

} // namespace orvo
