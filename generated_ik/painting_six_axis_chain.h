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

/// The painting chain: its constants and the cosines and sines of its two fixed wrist tilts,
/// computed once.
class PaintingSixAxisChain
{
public:
    explicit PaintingSixAxisChain(const PaintingSixAxisLinks& links);

    /// Pose of joint 6's frame in the base frame at the robot joint values of cosines and sines @p trig.
    Eigen::Matrix4d calcFk(const JointTrig& trig) const;
    /// The spatial twist Jacobian in the base frame at those joint values (joints 3 to 6 turn in
    /// the negative sense, so their columns hold the negated axes).
    void calcTwistJacobian(const JointTrig& trig, TwistJacobian& jacobian) const;

private:
    // Walks the chain, handing each joint's frame (before its own rotation), axis and sense to @p atJoint.
    template <class AtJoint>
    ChainFrame walk(const JointTrig& q, AtJoint&& atJoint) const;

    PaintingSixAxisLinks m_links;
    double m_cosK5, m_sinK5, m_cosK6, m_sinK6;
};
/// A base-frame target in the solver frame: rotation columns (Z, Y, −X), position (px, py, pz − k7).
Eigen::Matrix4d toPaintingSixAxisRawTarget(const Eigen::Matrix4d& target, double k7);
/// The inverse: rotation columns (−Z, Y, X), position (px, py, pz + k7).
Eigen::Matrix4d fromPaintingSixAxisRawTarget(const Eigen::Matrix4d& rawTarget, double k7);

} // namespace orvo
