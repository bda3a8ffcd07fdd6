#pragma once

#include <QByteArray>
#include <QString>

#include <orvo/orvo_export.h>

namespace orvo {

/// Sets the key and initialisation vector of the model archive, 16 bytes each (AES-128-CBC). Settings
/// made here replace the environment variables ORVO_MODEL_ARCHIVE_KEY and ORVO_MODEL_ARCHIVE_IV (32
/// hexadecimal digits each); two empty arrays drop them again, so that the environment holds. Other
/// lengths are refused: false and a text in @p error that never shows the values. There is no built-in
/// key: without either source, writing and reading archives fail. Thread-safe.
ORVO_EXPORT bool setModelArchiveKey(const QByteArray& key, const QByteArray& iv, QString* error = nullptr);

/// Writes the robot's model archive (lower-case type + ".3dpkg" in its resource folder) from its plain
/// model folders, unless the archive exists already (then true and nothing is written). The plain
/// folders stay. Failures return false with a translated text in @p error: "found no resource directory
/// for robot %1", "necessary 3d model folder(s) is missing", "failed to compress and encrypt 3d model
/// folder(s)", or the text of a missing or malformed archive key; nothing is left at the archive path
/// then.
ORVO_EXPORT bool encryptPlainRobotResources(const QString& robotType, QString& error);

} // namespace orvo
