#pragma once

#include <Eigen/Core>

#include "chain_frame.h"
#include "generated_ik/raw/graph_execution.h"
#include "generated_ik/raw/spurious_root_deflation.h"
#include "painting_six_axis_chain.h"
#include "verified_ik.h"
#include "yaik_base.h"

namespace orvo {

/// Generated closed-form solver of the six-axis painting arm with its two fixed wrist tilts. Holds
/// its constants only (meanings as in PaintingSixAxisLinks); read-only after construction.
class YaikRobotPaintingSixAxis : public YaikBase
{
public:
    /// Record length of its raw solver graph.
    static constexpr int kRawRecordSize = 7;
    /// The joint (0 to 5) whose raw value is the root variable of its raw solver graph.
    static constexpr int kRawRootJoint = 3;
    /// How its verified IK retries, gates and orders.
    static constexpr VerifiedIkPolicy kVerifiedIkPolicy = {
        false,                         // the first pass is not sorted before the retry test
        RetryRule::FewerThanEightKept,
        SpecialTarget::None, 0.0,
        Perturbation::Random,
        false,                         // raw candidates of the perturbed target
        true,                          // sorted and de-duplicated first
        1e-4,                          // gate
        1e-4,                          // keep
        FinalStep::SortAndDeduplicate};
    /// Robot joint value = raw solver value + offset, joints 1 to 6.
    static constexpr YaikSolution kJointZeroOffsets = {0.0, raw_ik::kHalfPi, 0.0, raw_ik::kHalfPi, -raw_ik::kPi,
                                                       raw_ik::kHalfPi};

    /// Stores the constants in this order: k1, k2, k3, k4 (metres), k5, k6 (radians), k7 (metres).
    YaikRobotPaintingSixAxis(double k1, double k2, double k3, double k4, double k5, double k6, double k7);

    /// Every verified solution of @p target (joint 6's frame in the base frame), values in [−π, π].
    std::vector<Jps> solveIk(const Eigen::Matrix4d& target) const override;
    /// The verified solutions of @p target as joint values, ordered and de-duplicated.
    std::vector<YaikSolution> computeIk(const Eigen::Matrix4d& target) const;

    /// Pose of joint 6's frame in the robot base frame at the robot joint values @p q.
    Eigen::Matrix4d computeFk(const YaikSolution& q) const { return m_chain.calcFk(JointTrig(q)); }
    /// The same at the joint values of cosines and sines @p trig.
    Eigen::Matrix4d computeFk(const JointTrig& trig) const { return m_chain.calcFk(trig); }
    /// The spatial twist Jacobian at @p q in the base frame: column j = (ω_j; p_j × ω_j), with the
    /// negated axes of joints 3 to 6, which turn in the negative sense.
    void computeTwistJacobian(const YaikSolution& q, TwistJacobian& jacobian) const
    {
        m_chain.calcTwistJacobian(JointTrig(q), jacobian);
    }
    /// The same at the joint values of cosines and sines @p trig.
    void computeTwistJacobian(const JointTrig& trig, TwistJacobian& jacobian) const
    {
        m_chain.calcTwistJacobian(trig, jacobian);
    }
    /// A base-frame target in the solver frame (columns (Z, Y, −X), z lowered by k7); bottom row (0, 0, 0, 1).
    Eigen::Matrix4d toRawTarget(const Eigen::Matrix4d& target) const;
    /// The inverse of toRawTarget (columns (−Z, Y, X), z raised by k7).
    Eigen::Matrix4d fromRawTarget(const Eigen::Matrix4d& rawTarget) const;
    /// The unverified raw solutions of @p rawTarget (in the solver frame) in @p workspace.output.
    void computeRawIk(const Eigen::Matrix4d& rawTarget, raw_ik::RawIkWorkspace<kRawRecordSize>& workspace) const;

private:
    double m_k1;
    double m_k2;
    double m_k3;
    double m_k4;
    double m_k5;
    double m_k6;
    double m_k7;
    PaintingSixAxisChain m_chain;
    /// The eight constant spurious roots of its root polynomial, left out of each root solve.
    raw_ik::SpuriousRootDeflation m_deflation;
};

} // namespace orvo
