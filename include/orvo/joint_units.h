#pragma once

#include <orvo/jps.h>
#include <orvo/orvo_export.h>

namespace orvo {

class RobotKinematics;

// Joint values are radians and metres inside the library; robot files, the user-limit JSON and messages
// use degrees and millimetres.

/// Degrees to radians.
constexpr double degToRad(double degrees)
{
    return degrees * 0.017453292519943295;
}

/// Radians to degrees.
constexpr double radToDeg(double radians)
{
    return radians * 57.29577951308232;
}

/// Metres to millimetres.
constexpr double mToMm(double metres)
{
    return metres * 1000.0;
}

/// Millimetres to metres.
constexpr double mmToM(double millimetres)
{
    return millimetres / 1000.0;
}

/// @p jps in degrees and millimetres: each value converted by the kind of its joint in @p model
/// (millimetres for prismatic joints). Unchanged when @p model is null or its joint count differs.
ORVO_EXPORT Jps toDegreeOrMm(const Jps& jps, const RobotKinematics* model);
/// @p jps in radians and metres, the inverse of toDegreeOrMm(); the same failure rule.
ORVO_EXPORT Jps toRadOrM(const Jps& jps, const RobotKinematics* model);

} // namespace orvo
