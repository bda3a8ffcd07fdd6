#pragma once

#include <orvo/jps.h>

namespace orvo {

class RobotKinematics;

/// Converts each value of @p jps by the kind of its joint in @p model: with @p toRadOrM degrees and
/// millimetres (prismatic joints) to radians and metres, else back. Without a model, or when the count
/// is not the model's joint count, @p jps comes back unchanged (with a debug message).
Jps convertUnits(const Jps& jps, const RobotKinematics* model, bool toRadOrM);

} // namespace orvo
