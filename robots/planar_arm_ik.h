#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include <orvo/range_f.h>

namespace orvo {

/// One solution of a planar two-link arm: the first link's angle from the x axis and the elbow angle
/// between the links (0 stretched), both counter-clockwise [rad].
struct PlanarArmAngles
{
    double first;
    double elbow;
};

/// At most two solutions: elbow +e, then -e (only +e when the arm is stretched within 1e-6 rad).
struct PlanarArmSolutions
{
    std::array<PlanarArmAngles, 2> angles;
    size_t count = 0;
};

/// The arm of links @p l1 and @p l2 [m] from the origin to (@p x, @p y). None beyond the reach; each
/// solution reproduces the point within kIkPositionTolerance. With equal links and the point on the
/// origin, the first link's angle is free and taken as 0.
PlanarArmSolutions solvePlanarArm(double l1, double l2, double x, double y);

/// The model value of a vertical prismatic joint of axis sign @p s and mastering @p m for the height
/// @p height above its zero: the height itself while its joint value s·(height + m) lies within 1e-6 of
/// @p softLimit (so the solution reproduces the target); beyond that there is none.
std::optional<double> reachableHeight(double height, double s, double m, const RangeF& softLimit);

} // namespace orvo
