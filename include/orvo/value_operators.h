#pragma once

#include <orvo_util/o_quaternion.h>
#include <orvo_util/o_vector3d.h>
#include <orvo_util/pose.h>

namespace orvo {

// Defined inline: they sit on the path of every forward kinematics.

/// Component-wise sum.
inline OVector3d operator+(const OVector3d& a, const OVector3d& b)
{
    return {a.x() + b.x(), a.y() + b.y(), a.z() + b.z()};
}

/// Component-wise difference.
inline OVector3d operator-(const OVector3d& a, const OVector3d& b)
{
    return {a.x() - b.x(), a.y() - b.y(), a.z() - b.z()};
}

inline OVector3d operator*(const OVector3d& v, double s)
{
    return {v.x() * s, v.y() * s, v.z() * s};
}

/// Multiplies by 1/s; s = 0 gives infinite or NaN components.
inline OVector3d operator/(const OVector3d& v, double s)
{
    const double k = 1.0 / s;
    return {v.x() * k, v.y() * k, v.z() * k};
}

/// @p v rotated by @p q.
inline OVector3d operator*(const OQuaternion& q, const OVector3d& v)
{
    return q.rotatedVector(v);
}

/// @p v transformed by @p p: rotated, then shifted by p's position.
inline OVector3d operator*(const Pose& p, const OVector3d& v)
{
    return p.orientation().rotatedVector(v) + p.position();
}

/// Composition of frames: @p lhs, then @p rhs expressed in lhs.
inline Pose operator*(Pose lhs, const Pose& rhs)
{
    lhs *= rhs;
    return lhs;
}

} // namespace orvo
