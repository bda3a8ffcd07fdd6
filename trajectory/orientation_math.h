#pragma once

#include <algorithm>
#include <cmath>

#include <orvo/tolerances.h>
#include <orvo_util/o_quaternion.h>

namespace orvo {

/// 2^-46: quaternions this close (squared, relative) are one orientation for the interpolations.
constexpr double kSameQuaternionTolerance = 1.4210854715202004e-14;

/// True when |a - b|² <= 2^-46 · min(|a|², |b|²), the four components compared as they are (a and -a
/// differ).
inline bool isSameQuaternion(const OQuaternion& a, const OQuaternion& b)
{
    const double dw = a.w() - b.w();
    const double dx = a.x() - b.x();
    const double dy = a.y() - b.y();
    const double dz = a.z() - b.z();
    const double squaredDistance = dw * dw + dx * dx + dy * dy + dz * dz;
    const double squaredNorm = std::min(OQuaternion::dotProduct(a, a), OQuaternion::dotProduct(b, b));
    return squaredDistance <= kSameQuaternionTolerance * squaredNorm;
}

/// -q, the same rotation.
inline OQuaternion negated(const OQuaternion& q)
{
    return {-q.w(), -q.x(), -q.y(), -q.z()};
}

/// @p x clamped to [-1, 1] when its magnitude is at most kAsinAcosLimit: a cosine or sine from rounded
/// products may exceed 1 by a few ulps. Larger magnitudes stay, so that acos and asin give NaN.
inline double clampedUnit(double x)
{
    return std::abs(x) <= kAsinAcosLimit ? std::clamp(x, -1.0, 1.0) : x;
}

inline double clampedAcos(double x)
{
    return std::acos(clampedUnit(x));
}

inline double clampedAsin(double x)
{
    return std::asin(clampedUnit(x));
}

} // namespace orvo
