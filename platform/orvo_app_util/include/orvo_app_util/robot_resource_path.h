#pragma once

#include <QString>

namespace orvo {

/// Root folder of the robot library, always ending with "/": the folder named by the environment
/// variable ORVO_ROBOT_LIBRARY when set, otherwise the sample robot library of the project.
const QString& robotResourcePath();

/// Points the robot library at @p path (a "/" is appended when missing); an empty path restores the
/// default. Not thread-safe: set it before robots are loaded.
void setRobotResourcePath(const QString& path);

} // namespace orvo
