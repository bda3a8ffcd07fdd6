#pragma once

#include <Eigen/Core>

#include "generated_ik/raw/graph_execution.h"
#include "generated_ik/raw/spurious_root_deflation.h"
#include "offset_wrist_solver.h"

namespace orvo {

/// Generated closed-form solver of Yaskawa HC10 arms: lateral offset y5 of joint 5, no elbow
/// offset. Holds its link constants only (metres, meanings as in OffsetWristLinks); read-only after
/// construction.
class YaikOffsetWristYaskawaHC10 : public OffsetWristSolver<YaikOffsetWristYaskawaHC10>
{
public:
    /// Record length of its raw solver graph.
    static constexpr int kRawRecordSize = 7;
    /// The joint (0 to 5) whose raw value is the root variable of its raw solver graph.
    static constexpr int kRawRootJoint = 2;
    /// How its verified IK retries, gates and orders.
    static constexpr VerifiedIkPolicy kVerifiedIkPolicy = {
        true,                                   // sort and de-duplicate after the first pass
        RetryRule::FewerThanEightKeptOrSpecial,
        SpecialTarget::XAxisVertical, 1e-6,
        Perturbation::FixedIfSpecial,
        true,                                   // second pass: the first pass on the perturbed target
        false,                                  // (no raw candidates of its own)
        0.0,                                    // (no gate)
        1e-5,                                   // keep
        FinalStep::SortAndDeduplicate};
    /// Robot joint value = raw solver value + offset, joints 1 to 6.
    static constexpr YaikSolution kJointZeroOffsets = {0.0, raw_ik::kHalfPi, 0.0, -raw_ik::kPi, -raw_ik::kPi, 0.0};

    /// Stores the constants in this order: c2, c3, y5, c4, c1.
    YaikOffsetWristYaskawaHC10(double c2, double c3, double y5, double c4, double c1);

    /// The unverified raw solutions of @p rawTarget (in the solver frame) in @p workspace.output:
    /// at most 128, joints in raw convention (add kJointZeroOffsets), in the graph's record order.
    void computeRawIk(const Eigen::Matrix4d& rawTarget, raw_ik::RawIkWorkspace<kRawRecordSize>& workspace) const;

private:
    friend class OffsetWristSolver<YaikOffsetWristYaskawaHC10>;

    OffsetWristLinks links() const;

    double m_c2;
    double m_c3;
    double m_y5;
    double m_c4;
    double m_c1;
    /// The eight constant spurious roots of its root polynomial, left out of each root solve.
    raw_ik::SpuriousRootDeflation m_deflation;
};

extern template class OffsetWristSolver<YaikOffsetWristYaskawaHC10>;

} // namespace orvo
