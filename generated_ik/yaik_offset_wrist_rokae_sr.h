#pragma once

#include <Eigen/Core>

#include "generated_ik/raw/graph_execution.h"
#include "generated_ik/raw/spurious_root_deflation.h"
#include "generated_ik/raw/rokae_sr_graph.h"
#include "offset_wrist_solver.h"

namespace orvo {

/// What tells the Rokae SR3 and SR4 arms apart: the tilt of the upper arm and the zero offset of
/// joint 2 that follows from it. Everything else of the two solvers is one code.
struct RokaeSR3Variant
{
    /// Tilt of the upper arm (joint 2 to joint 3) from joint 2's z axis towards +x, radians.
    static constexpr double kPhi2 = 0.17073521147528278;
    /// Zero offset of joint 2, radians.
    static constexpr double kJoint2ZeroOffset = 1.4000611153196139;
    /// The tilt's cosine and sines as the solver graph reads them.
    static constexpr raw_ik::RokaeSRTilt kTilt = raw_ik::kRokaeSR3Tilt;
};

struct RokaeSR4Variant
{
    static constexpr double kPhi2 = 0.1243549945467616;        ///< as in RokaeSR3Variant
    static constexpr double kJoint2ZeroOffset = 1.4464413322481353; ///< as in RokaeSR3Variant
    static constexpr raw_ik::RokaeSRTilt kTilt = raw_ik::kRokaeSR4Tilt; ///< as in RokaeSR3Variant
};

/// Generated closed-form solver of Rokae SR arms: upper arm l2 tilted by kPhi2 towards +x. Holds
/// its link constants only (metres, meanings as in OffsetWristLinks); read-only after construction.
template <typename Variant>
class YaikOffsetWristRokaeSR : public OffsetWristSolver<YaikOffsetWristRokaeSR<Variant>>
{
public:
    /// Record length of its raw solver graph.
    static constexpr int kRawRecordSize = 8;
    /// The joint (0 to 5) whose raw value is the root variable of its raw solver graph.
    static constexpr int kRawRootJoint = 0;
    /// Tilt of the upper arm (joint 2 to joint 3) from joint 2's z axis towards +x, radians.
    static constexpr double kPhi2 = Variant::kPhi2;
    /// How its verified IK retries, gates and orders.
    static constexpr VerifiedIkPolicy kVerifiedIkPolicy = {
        true,                          // sort and de-duplicate after the first pass
        RetryRule::FewerThanEightKept,
        SpecialTarget::None, 0.0,
        Perturbation::Random,
        false,                         // raw candidates of the perturbed target
        true,                          // sorted and de-duplicated first
        1e-4,                          // gate
        1e-4,                          // keep
        FinalStep::SortAndDeduplicate};
    /// Robot joint value = raw solver value + offset, joints 1 to 6.
    static constexpr YaikSolution kJointZeroOffsets = {0.0, Variant::kJoint2ZeroOffset, kPhi2,
                                                       -raw_ik::kPi, -raw_ik::kPi, 0.0};

    /// Stores the constants in this order: upper arm l2, then a2, c3, y5, c4, c1.
    YaikOffsetWristRokaeSR(double l2, double a2, double c3, double y5, double c4, double c1);

    /// The unverified raw solutions of @p rawTarget (in the solver frame) in @p workspace.output.
    void computeRawIk(const Eigen::Matrix4d& rawTarget, raw_ik::RawIkWorkspace<kRawRecordSize>& workspace) const;

private:
    friend class OffsetWristSolver<YaikOffsetWristRokaeSR<Variant>>;

    OffsetWristLinks links() const;

    double m_l2;
    double m_a2;
    double m_c3;
    double m_y5;
    double m_c4;
    double m_c1;
    /// The eight spurious roots of its root polynomial, left out of each root solve.
    raw_ik::SpuriousRootDeflation m_deflation;
};

extern template class OffsetWristSolver<YaikOffsetWristRokaeSR<RokaeSR3Variant>>;
extern template class OffsetWristSolver<YaikOffsetWristRokaeSR<RokaeSR4Variant>>;
extern template class YaikOffsetWristRokaeSR<RokaeSR3Variant>;
extern template class YaikOffsetWristRokaeSR<RokaeSR4Variant>;

/// Generated closed-form solver of Rokae SR3 arms.
class YaikOffsetWristRokaeSR3 : public YaikOffsetWristRokaeSR<RokaeSR3Variant>
{
public:
    using YaikOffsetWristRokaeSR::YaikOffsetWristRokaeSR;
};

/// Generated closed-form solver of Rokae SR4 arms.
class YaikOffsetWristRokaeSR4 : public YaikOffsetWristRokaeSR<RokaeSR4Variant>
{
public:
    using YaikOffsetWristRokaeSR::YaikOffsetWristRokaeSR;
};

} // namespace orvo
