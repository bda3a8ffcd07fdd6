#pragma once

#include <orvo/trajectory.h>
#include <orvo_util/o_vector3d.h>
#include <orvo_util/pose.h>

namespace orvo {

/// The TCP arc from @p from through @p via to @p to, sampled every @p step of arc length and timed
/// with the trapezoidal profile of (arc length, @p velMax, @p accMax): time stamps and poses, no
/// joint vectors. The orientation goes the shorter way from the start to the end orientation at the
/// fraction of the arc. The last sample is @p to at the profile's total time. Empty when the three
/// points determine no circle (collinear or coincident). Throws std::invalid_argument (the
/// checkVelAcc() text) when the arc needs more than kMaxTrajectorySamples samples or its length is
/// not finite. The parameters are not checked here.
Trajectory interpolateArc(const Pose& from, const OVector3d& via, const Pose& to, double velMax, double accMax,
                          double step);

} // namespace orvo
