#pragma once

#include <optional>

#include <QByteArray>
#include <QString>
#include <QVector>

namespace orvo {

/// One file of a model archive.
struct ModelArchiveEntry
{
    QString name;    ///< path inside the archive, e.g. "stl/0.stl"
    QByteArray data; ///< the file's expanded bytes
};

/// The file entries of the model archive at @p archivePath in archive order (folder entries, which
/// archives written by this library do not have, are left out), read through the process-wide cache of
/// the last archive read: the encrypted bytes of one archive path stay in memory, so that reading the
/// same path again reads no file (a file replaced on disk under that path keeps reading as the old one
/// until another path was read or the cache was forgotten); decryption and expansion run on every call.
/// Nothing, and a text in @p error, when the file cannot be read or is empty or larger than
/// kMaxZipContentBytes (the cache is then left as it was), when no valid key is set, when the bytes do not
/// decrypt or do not form a zip, when an entry is unsafe (see checkedZipEntries) or when an entry fails
/// its checksum. Thread-safe: the cache is guarded by a mutex, held only to look up or replace the bytes.
std::optional<QVector<ModelArchiveEntry>> readModelArchiveEntries(const QString& archivePath, QString* error = nullptr);

/// Empties the cache of the last archive read; called wherever this library writes or replaces archive
/// files, so that a later read of such a path reads the new file. Thread-safe.
void forgetCachedModelArchive();

} // namespace orvo
