#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QtGlobal>

#include <quazip/quazipfileinfo.h>

class QuaZip;

namespace orvo {

/// Largest size of a model archive or robot package file, and largest total of the expanded entries of
/// either: 1 GiB, far above the models of any robot (tens of MiB), far below what exhausts memory.
constexpr qint64 kMaxZipContentBytes = qint64(1) << 30;

/// True when a zip entry name stays inside the folder it is extracted to: "/"-separated components that
/// are each a safe resource name (no "..", "\", ":" and so no drive letter, no control character, not
/// empty and so no absolute name), with at most one trailing "/" for a folder entry.
bool isSafeZipEntryName(const QString& name);

/// The entries of the open zip in archive order, when every one has a safe name, none is a symbolic link
/// and their declared expanded sizes add up to at most kMaxZipContentBytes; otherwise nothing. The
/// zip library never expands an entry beyond its declared size, so the sum bounds what extraction writes.
std::optional<QList<QuaZipFileInfo64>> checkedZipEntries(const QuaZip& zip);

} // namespace orvo
