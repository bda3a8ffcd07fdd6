#pragma once

#include <cmath>

#include <Eigen/Geometry>

#include <orvo/tolerances.h>

namespace orvo {

/// Largest distance [m] by which a closed-form solution may miss the position it was solved for. The
/// solvers clamp cosines and sines up to kAsinAcosLimit; a target that needs that clamp lies beyond
/// the reach by more than rounding, and the clamped solution misses it by far more than this.
constexpr double kIkPositionTolerance = 1e-9;

/// True when the z axis of @p frame lies within kSingularityTolerance rad of the base's z axis: the
/// only orientations that a palletizer's level wrist or a SCARA's vertical joints can take, up to a
/// turn about the vertical. cos(1e-6) = 1 - 5e-13 is still far above the rounding of a rotation matrix.
inline bool isZAxisVertical(const Eigen::Isometry3d& frame)
{
    // 1 - t²/2 is cos t to within t⁴/24, 4e-26 here.
    constexpr double kMinCosine = 1.0 - 0.5 * kSingularityTolerance * kSingularityTolerance;
    return frame(2, 2) >= kMinCosine;
}

/// The turn of @p frame about the vertical, read off its x axis; valid for a frame that passes
/// isZAxisVertical().
inline double yawOf(const Eigen::Isometry3d& frame)
{
    return std::atan2(frame(1, 0), frame(0, 0));
}

} // namespace orvo
