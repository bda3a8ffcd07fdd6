/*
 * Vets a zip's listing as a whole: checkedZipEntries reads the entry list, tests each name, link
 * flag and declared size, and a single refused entry discards the entire list.
 */
#include "zip_entry_checks.h"

#include <quazip/quazip.h>

#include "robot_resource_files.h"

namespace orvo {

bool isSafeZipEntryName(const QString& name)
{
    QString path = name;
    // One slash is dropped because split would otherwise end "a/b/" with an empty component and
    // refuse it. "a//" and "/a" still yield an empty component and fail.
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path.isEmpty())
        return false;
    const QStringList components = path.split(QLatin1Char('/'));
    return std::all_of(components.begin(), components.end(), isSafeResourceName);
}

std::optional<QList<QuaZipFileInfo64>> checkedZipEntries(const QuaZip& zip)
{
    QList<QuaZipFileInfo64> entries = zip.getFileInfoList64();
    if (zip.getZipError() != UNZ_OK)
        return std::nullopt;
    quint64 expanded = 0;
    for (const QuaZipFileInfo64& entry : entries) {
        if (!isSafeZipEntryName(entry.name) || entry.isSymbolicLink())
            return std::nullopt;
        // Compared before adding, so that the sum of declared sizes cannot wrap around.
        if (entry.uncompressedSize > quint64(kMaxZipContentBytes) - expanded)
            return std::nullopt;
        expanded += entry.uncompressedSize;
    }
    return entries;
}

} // namespace orvo
