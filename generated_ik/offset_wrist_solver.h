#pragma once

#include <vector>

#include <Eigen/Core>

#include "chain_frame.h"
#include "offset_wrist_chain.h"
#include "verified_ik.h"
#include "yaik_base.h"

namespace orvo {

/// What every offset-wrist solver answers alike, from its link constants (`Derived::links()`) and
/// its raw solver graph (`Derived::computeRawIk`): verified IK, forward kinematics, the twist
/// Jacobian and the conversion between the base frame and the solver frame.
template <class Derived>
class OffsetWristSolver : public YaikBase
{
public:
    /// Every verified solution of @p target (joint 6's frame in the base frame), values in [−π, π].
    std::vector<Jps> solveIk(const Eigen::Matrix4d& target) const override { return toJpsVector(computeIk(target)); }
    /// The verified solutions of @p target as joint values, ordered and de-duplicated.
    std::vector<YaikSolution> computeIk(const Eigen::Matrix4d& target) const
    {
        return computeVerifiedIk(self(), target);
    }

    /// Pose of joint 6's frame in the robot base frame at the robot joint values @p q.
    Eigen::Matrix4d computeFk(const YaikSolution& q) const { return calcOffsetWristFk(self().links(), q); }
    /// The same at the joint values of cosines and sines @p trig.
    Eigen::Matrix4d computeFk(const JointTrig& trig) const { return calcOffsetWristFk(self().links(), trig); }
    /// The spatial twist Jacobian at @p q in the base frame: column j = (ω_j; p_j × ω_j).
    void computeTwistJacobian(const YaikSolution& q, TwistJacobian& jacobian) const
    {
        calcOffsetWristTwistJacobian(self().links(), q, jacobian);
    }
    /// The same at the joint values of cosines and sines @p trig.
    void computeTwistJacobian(const JointTrig& trig, TwistJacobian& jacobian) const
    {
        calcOffsetWristTwistJacobian(self().links(), trig, jacobian);
    }
    /// A base-frame target in the solver frame (columns (Z, −Y, X), z lowered by c1); bottom row (0, 0, 0, 1).
    Eigen::Matrix4d toRawTarget(const Eigen::Matrix4d& target) const
    {
        return toOffsetWristRawTarget(target, self().links().c1);
    }
    /// The inverse of toRawTarget.
    Eigen::Matrix4d fromRawTarget(const Eigen::Matrix4d& rawTarget) const
    {
        return fromOffsetWristRawTarget(rawTarget, self().links().c1);
    }

protected:
    OffsetWristSolver() = default;

private:
    const Derived& self() const { return static_cast<const Derived&>(*this); }
};

} // namespace orvo
