#pragma once

#include <Eigen/Core>

#include "chain_frame.h"

namespace orvo {

/// The constants of the six-axis painting chain (k1 to k4 and k7 in metres, k5 and k6 in radians):
/// Tz(k7)·Rz(q1)·Ry(q2)·Tz(k1)·Ry(−q3)·Rx(−q4)·Tx(−k2)·Ry(−k5)·Rx(−q5)·Tx(−k3)·Ry(k6)·Tx(−k4)·Rx(−q6).
struct PaintingSixAxisLinks
{
    double k1 = 0.0; ///< joint 2 to joint 3 along z
    double k2 = 0.0; ///< joint 4 to the first wrist tilt along −x
    double k3 = 0.0; ///< joint 5 to the second wrist tilt along −x
    double k4 = 0.0; ///< second wrist tilt to joint 6 along −x
    double k5 = 0.0; ///< first wrist tilt about −y, radians
    double k6 = 0.0; ///< second wrist tilt about y, radians
    double k7 = 0.0; ///< base height
};

/// Pose of joint 6's frame in the base frame at the robot joint values @p q.
Eigen::Matrix4d calcPaintingSixAxisFk(const PaintingSixAxisLinks& links, const YaikSolution& q);
/// The spatial twist Jacobian in the base frame at @p q (joints 3 to 6 turn in the negative sense,
/// so their columns hold the negated axes).
void calcPaintingSixAxisTwistJacobian(const PaintingSixAxisLinks& links, const YaikSolution& q, TwistJacobian& jacobian);
/// A base-frame target in the solver frame: rotation columns (Z, Y, −X), position (px, py, pz − k7).
Eigen::Matrix4d toPaintingSixAxisRawTarget(const Eigen::Matrix4d& target, double k7);
/// The inverse: rotation columns (−Z, Y, X), position (px, py, pz + k7).
Eigen::Matrix4d fromPaintingSixAxisRawTarget(const Eigen::Matrix4d& rawTarget, double k7);

} // namespace orvo
