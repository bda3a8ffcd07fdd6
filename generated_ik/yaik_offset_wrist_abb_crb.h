#pragma once

#include <Eigen/Core>

#include "chain_frame.h"
#include "generated_ik/raw/graph_execution.h"
#include "offset_wrist_chain.h"
#include "verified_ik.h"
#include "yaik_base.h"

namespace orvo {

/// Generated closed-form solver of the other ABB CRB arms: joint 2 on joint 1's axis, wrist offset
/// zF. Holds its link constants only (metres, meanings as in OffsetWristLinks); read-only after
/// construction.
class YaikOffsetWristAbbCrb : public YaikBase
{
public:
    /// Record length of its raw solver graph.
    static constexpr int kRawRecordSize = 8;
    /// The joint (0 to 5) whose raw value is the root variable of its raw solver graph.
    static constexpr int kRawRootJoint = 5;
    /// How its verified IK retries, gates and orders.
    static constexpr VerifiedIkPolicy kVerifiedIkPolicy = {
        true,                          // sort and de-duplicate after the first pass
        RetryRule::NoneKeptOrSpecial,
        SpecialTarget::XAxisVerticalOrInXzPlane, 1e-6,
        Perturbation::FixedIfSpecial,
        false,                         // raw candidates of the perturbed target
        true,                          // sorted and de-duplicated first
        1e-5,                          // gate
        1e-5,                          // keep
        FinalStep::SortAndDeduplicate};
    /// Robot joint value = raw solver value + offset, joints 1 to 6.
    static constexpr YaikSolution kJointZeroOffsets = {0.0, raw_ik::kHalfPi, 0.0, -raw_ik::kPi, -raw_ik::kPi, 0.0};

    /// Stores the constants in this order: c2, a2, zF, c3, c4, c1.
    YaikOffsetWristAbbCrb(double c2, double a2, double zF, double c3, double c4, double c1);

    /// Every verified solution of @p target (joint 6's frame in the base frame), values in [−π, π].
    std::vector<Jps> solveIk(const Eigen::Matrix4d& target) const override;
    /// The verified solutions of @p target as joint values, ordered and de-duplicated.
    std::vector<YaikSolution> computeIk(const Eigen::Matrix4d& target) const;

    /// Pose of joint 6's frame in the robot base frame at the robot joint values @p q.
    Eigen::Matrix4d computeFk(const YaikSolution& q) const;
    /// The spatial twist Jacobian at @p q in the base frame: column j = (ω_j; p_j × ω_j).
    void computeTwistJacobian(const YaikSolution& q, TwistJacobian& jacobian) const;
    /// A base-frame target in the solver frame (columns (Z, −Y, X), z lowered by c1); bottom row (0, 0, 0, 1).
    Eigen::Matrix4d toRawTarget(const Eigen::Matrix4d& target) const;
    /// The inverse of toRawTarget.
    Eigen::Matrix4d fromRawTarget(const Eigen::Matrix4d& rawTarget) const;
    /// The unverified raw solutions of @p rawTarget (in the solver frame) in @p workspace.output.
    void computeRawIk(const Eigen::Matrix4d& rawTarget, raw_ik::RawIkWorkspace<kRawRecordSize>& workspace) const;

private:
    OffsetWristLinks links() const;

    double m_c2;
    double m_a2;
    double m_zF;
    double m_c3;
    double m_c4;
    double m_c1;
};

} // namespace orvo
