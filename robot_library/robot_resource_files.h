#pragma once

#include <QString>

namespace orvo {

/// "_algo.json", the suffix of a robot's parameter file after its lower-case type.
extern const QString kAlgoJsonSuffix;

/// True when @p name can become one component of a path inside the robot library: not empty, not ".",
/// no "..", no "/", "\" or ":" (so no absolute path either) and no control character.
bool isSafeResourceName(const QString& name);

/// The brand of a robot type: the text before its first "_" (the whole type when it has none).
QString robotBrand(const QString& robotType);

/// The robot's resource folder, root + brand + "/" + type + "/", the type's case kept. Empty when the
/// type is not a safe resource name: callers treat that as a robot that does not exist.
QString robotResourceDir(const QString& robotType);
/// The robot's brand folder, root + brand + "/". Empty when the type is not a safe resource name.
QString robotBrandDir(const QString& robotType);
/// True when the type has a non-empty brand before its first "_" and a non-empty model after it.
bool isValidRobotTypeName(const QString& robotType);

/// File names inside a resource folder, from the lower-case robot type.
QString algoJsonFileName(const QString& robotType);
QString profileJsonFileName(const QString& robotType);
QString previewFileName(const QString& robotType);
QString compressedPreviewFileName(const QString& robotType);
QString modelArchiveFileName(const QString& robotType);

} // namespace orvo
