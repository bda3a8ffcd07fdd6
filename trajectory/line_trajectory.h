#pragma once

#include <orvo/trajectory.h>
#include <orvo_util/o_quaternion.h>
#include <orvo_util/pose.h>

namespace orvo {

/// The interpolation from @p q1 (u = 0) to @p q2 (u = 1) along the longer great arc, not normalised.
/// Orientations equal up to sign (q2 = ±q1) have no longer arc of their own: the result is q1.
OQuaternion slerpLongWay(const OQuaternion& q1, const OQuaternion& q2, double u);

/// The TCP line from @p from to @p to sampled every @p step of path length and timed with the
/// trapezoidal profile of (path length, @p velMax, @p accMax): time stamps and poses, no joint
/// vectors. The path length is the translation or, when larger, half the rotation angle (radians);
/// the orientation goes the shorter way, or the longer with @p longWay. The last sample is @p to at
/// the profile's total time. Empty when the path length is within 2^-52 of zero. Throws
/// std::invalid_argument (the checkVelAcc() text) when the path needs more than
/// kMaxTrajectorySamples samples or its length is not finite. The parameters are not checked here.
Trajectory interpolateLine(const Pose& from, const Pose& to, double velMax, double accMax, double step, bool longWay);

/// True when a joint moves more than π/2 between two consecutive samples.
bool hasJointJump(const Trajectory& traj);

} // namespace orvo
