#pragma once

#include <cmath>
#include <optional>

#include <orvo_util/pose.h>

namespace orvo {

/// Largest departure of a target quaternion's norm from 1 that is taken as rounding and normalised away.
constexpr double kIkTargetNormTolerance = 1e-6;

/// The IK target @p flange with its quaternion normalised, or none when an entry is not finite or the
/// quaternion is not a unit one within kIkTargetNormTolerance: such a target names no rigid pose, and a
/// solver fed with its scaled rotation matrix would return joints that reach some other pose.
inline std::optional<Pose> rigidIkTarget(const Pose& flange)
{
    const OVector3d& p = flange.position();
    const OQuaternion& q = flange.orientation();
    const double norm = std::sqrt(q.w() * q.w() + q.x() * q.x() + q.y() * q.y() + q.z() * q.z());
    if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || !std::isfinite(p.z()) ||
        !(std::abs(norm - 1.0) <= kIkTargetNormTolerance))
        return std::nullopt;
    return Pose(p, OQuaternion(q.w() / norm, q.x() / norm, q.y() / norm, q.z() / norm));
}

} // namespace orvo
