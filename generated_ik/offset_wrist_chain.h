#pragma once

#include <Eigen/Core>

#include "chain_frame.h"

namespace orvo {

/// The link lengths of the offset-wrist chain shared by seven generated solvers (metres; a
/// length a solver does not hold is 0):
/// Tz(c1)·Rz(q1)·Tx(a1)·Ry(q2)·T(xE, b, c2)·Ry(q3)·Tz(a2)·Rx(q4)·T(c3, y5, 0)·Ry(q5)·T(c4, 0, zF)·Rx(q6).
struct OffsetWristLinks
{
    double a1 = 0.0; ///< forward offset of joint 2 from joint 1's axis
    double c2 = 0.0; ///< joint 2 to joint 3 along z at zero position
    double xE = 0.0; ///< joint 2 to joint 3 along x at zero position
    double b = 0.0;  ///< lateral offset of joint 3
    double a2 = 0.0; ///< joint 3 to joint 4 along z
    double c3 = 0.0; ///< forearm, joint 4 to joint 5 along x
    double y5 = 0.0; ///< lateral offset of joint 5 in joint 4's frame
    double c4 = 0.0; ///< joint 5 to joint 6 along x
    double zF = 0.0; ///< joint 5 to joint 6 along z
    double c1 = 0.0; ///< height of joint 2 above the base
};

/// Pose of joint 6's frame in the base frame at the robot joint values @p q.
Eigen::Matrix4d calcOffsetWristFk(const OffsetWristLinks& links, const YaikSolution& q);
/// The same at the joint values of cosines and sines @p trig.
Eigen::Matrix4d calcOffsetWristFk(const OffsetWristLinks& links, const JointTrig& trig);
/// The spatial twist Jacobian in the base frame at @p q: column j = (ω_j; p_j × ω_j).
void calcOffsetWristTwistJacobian(const OffsetWristLinks& links, const YaikSolution& q, TwistJacobian& jacobian);
/// The same at the joint values of cosines and sines @p trig.
void calcOffsetWristTwistJacobian(const OffsetWristLinks& links, const JointTrig& trig, TwistJacobian& jacobian);
/// A base-frame target in the solver frame: rotation columns (Z, −Y, X), position (px, py, pz − c1).
Eigen::Matrix4d toOffsetWristRawTarget(const Eigen::Matrix4d& target, double c1);
/// The inverse of toOffsetWristRawTarget: the same column map, position (px, py, pz + c1).
Eigen::Matrix4d fromOffsetWristRawTarget(const Eigen::Matrix4d& rawTarget, double c1);

} // namespace orvo
