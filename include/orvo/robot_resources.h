#pragma once

#include <QDir>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <orvo/orvo_export.h>
#include <orvo_app_util/error_desc.h>

namespace orvo {

namespace json_keys {
/// "algo_type": the kinematic layout of a robot in its parameter file.
ORVO_EXPORT extern const QString algo_type;
} // namespace json_keys

/// The logging category "Robot library" of robot-library operations.
ORVO_EXPORT const QLoggingCategory& robotLibraryC();

/// The plain model folders of a robot's resource folder @p resourceDir, as full paths: the stl folder
/// first with the dae and obj folders that exist beside it; without an stl folder the dae and obj
/// folders only when both exist; otherwise none.
ORVO_EXPORT QStringList getValidModelFolders(const QDir& resourceDir);

/// True when the robot's resource folder holds its model archive (plain model folders beside it do
/// not matter). False for a robot type that is not a usable folder name.
ORVO_EXPORT bool isRobotEncrypted(const QString& robotType);

/// The root object of the robot's parameter file, read anew on every call. Failures give an empty
/// object and fill @p error from a RobotResourceLoadingResult: RobotNotFound (no resource folder, or a
/// robot type that is not a usable folder name), AlgoFileNotFound (no parameter file),
/// AlgoFileParseFailed (not valid JSON, or no JSON object). On success @p error is not touched.
ORVO_EXPORT QJsonObject readRobotAlgoParams(const QString& robotType, ErrorDesc& error);

/// The root object of the robot's profile. A missing profile (also for a robot type that is not a usable
/// folder name) gives an empty object and no error; a profile that is not valid JSON or no JSON object
/// fills @p error with ProfileParseFailed and returns what the document holds (normally nothing).
ORVO_EXPORT QJsonObject readRobotProfile(const QString& robotType, ErrorDesc& error);

} // namespace orvo
