#pragma once

#include <Eigen/Core>

#include "generated_ik/raw/graph_execution.h"
#include "generated_ik/raw/spurious_root_deflation.h"
#include "offset_wrist_solver.h"

namespace orvo {

/// Generated closed-form solver of Denso CVR038 arms: lateral offsets b of joint 3 and y5 of joint
/// 5. Holds its link constants only (metres, meanings as in OffsetWristLinks); read-only after
/// construction.
class YaikOffsetWristDensoCVR038 : public OffsetWristSolver<YaikOffsetWristDensoCVR038>
{
public:
    /// Record length of its raw solver graph.
    static constexpr int kRawRecordSize = 8;
    /// The joint (0 to 5) whose raw value is the root variable of its raw solver graph.
    static constexpr int kRawRootJoint = 0;
    /// How its verified IK retries, gates and orders.
    static constexpr VerifiedIkPolicy kVerifiedIkPolicy = {
        true,                          // sort and de-duplicate after the first pass
        RetryRule::NoneKeptOrSpecial,
        SpecialTarget::XAxisVertical, 1e-7,
        Perturbation::FixedIfSpecial,
        false,                         // raw candidates of the perturbed target
        true,                          // sorted and de-duplicated first
        1e-5,                          // gate
        1e-5,                          // keep
        FinalStep::SortAndDeduplicate};
    /// Robot joint value = raw solver value + offset, joints 1 to 6.
    static constexpr YaikSolution kJointZeroOffsets = {0.0, raw_ik::kHalfPi, 0.0, -raw_ik::kPi, -raw_ik::kPi, 0.0};

    /// Stores the constants in this order: c2, a2, b, c3, y5, c4, c1.
    YaikOffsetWristDensoCVR038(double c2, double a2, double b, double c3, double y5, double c4, double c1);

    /// The unverified raw solutions of @p rawTarget (in the solver frame) in @p workspace.output.
    void computeRawIk(const Eigen::Matrix4d& rawTarget, raw_ik::RawIkWorkspace<kRawRecordSize>& workspace) const;

private:
    friend class OffsetWristSolver<YaikOffsetWristDensoCVR038>;

    OffsetWristLinks links() const;

    double m_c2;
    double m_a2;
    double m_b;
    double m_c3;
    double m_y5;
    double m_c4;
    double m_c1;
    /// The eight spurious roots of its root polynomial, left out of each root solve.
    raw_ik::SpuriousRootDeflation m_deflation;
};

extern template class OffsetWristSolver<YaikOffsetWristDensoCVR038>;

} // namespace orvo
