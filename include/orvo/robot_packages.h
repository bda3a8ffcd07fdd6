#pragma once

#include <QString>
#include <QStringList>

#include <orvo/orvo_export.h>

namespace orvo {

/// Packs the robot of the library into the robot package file lower-case type + kRobotPackageSuffix in
/// @p destinationFolder: four zero bytes, then a zip of the model archive (the robot's own, or one made
/// from its plain model folders, which stay plain), the parameter file, the profile when present and the
/// compressed preview under the name lower-case type + "_preview.png" when present. Returns the names
/// of the packed files. Failures return an empty list, leave the robot as it was and leave no package
/// behind (an older package at the path stays as it was), with a translated text in @p error: "the
/// resource directory does not exist", "the resource files are incomplete" (no models or no parameter
/// file), "failed to pack the resource folder" (a file could not be gathered or zipped), "failed to save
/// the package file", or a text of encryptPlainRobotResources.
ORVO_EXPORT QStringList packRobot(const QString& robotType, const QString& destinationFolder, QString& error);

/// Installs the robot package at @p packagePath into the robot library, replacing the robot's resource
/// folder as a whole (files of an older installation that the package lacks are gone afterwards). The
/// robot type is that of the package's parameter file (see peekRobotTypeInPackage) and must equal the
/// package file's base name, ignoring case. The package is checked whole before anything is written:
/// entries that would leave the folder (absolute names, drive letters, backslashes, ".." components,
/// control characters), symbolic links and content that expands beyond 1 GiB refuse it. It is unpacked
/// into a staging folder beside the resource folder and swapped in only when complete: on every failure
/// the robot installed before stays exactly as it was. The installed folders take the permissions of
/// the brand folder and the files those without execute bits, whatever modes the package stores.
/// False with a translated text in @p error: "the chosen file is not a robot package file" (suffix), the
/// text of a file that cannot be read, "failed to parse the robot package" (not a package, unsafe or
/// missing content, type and file name differ), or "failed to install the robot package" (the library
/// folder could not be written).
ORVO_EXPORT bool installRobotPackage(const QString& packagePath, QString& error);

/// The robot type of the package at @p packagePath, read from its entry list without unpacking: the
/// first top-level entry whose name ends with "_algo.json", without that suffix. Empty when the file
/// cannot be read, holds no such zip, or the type is no valid type name (isValidRobotTypeName) or cannot
/// name a folder. The path's suffix is not looked at.
ORVO_EXPORT QString peekRobotTypeInPackage(const QString& packagePath);

} // namespace orvo
