/*
 * Supports inverse kinematics of arms with an offset wrist: it picks the generated solver for a
 * wrist type, tilts a target pose slightly, and sorts, tests and snaps lists of solutions.
 * Solutions are compared with a reference up to whole turns, through one wrapped difference.
 * Nothing is kept between calls, and the lists are changed in place.
 */
#include "offset_wrist_solutions.h"

#include <cmath>

#include <orvo/tolerances.h>

#include "core/whole_turns.h"
#include "generated_ik/solution_ordering.h"
#include "generated_ik/yaik_offset_wrist_abb_crb.h"
#include "generated_ik/yaik_offset_wrist_abb_crb15000_10_1_52.h"
#include "generated_ik/yaik_offset_wrist_denso_cvr038.h"
#include "generated_ik/yaik_offset_wrist_denso_pro1300.h"
#include "generated_ik/yaik_offset_wrist_rokae_sr.h"
#include "generated_ik/yaik_offset_wrist_yaskawa_hc10.h"

namespace orvo {

namespace {

/// Half the tilt angle of tiltTargetPose, 0.001 rad.
constexpr double kHalfTilt = 0.0005;
/// How near a reference a solution must be, per arm joint, for the tilted targets to be skipped.
constexpr double kNearReference[3] = {1.0471975511965976, 1.5707963267948966, 1.5707963267948966};
/// Within this of the reference (per joint, up to whole turns) a solution takes the reference's turns.
constexpr double kSnapTolerance = 0.0017453292519943296;
/// Margin of the soft limits for a snapped value.
constexpr double kSnapLimitMargin = 1e-6;

double wrappedDifference(double a, double b)
{
    // The remainder is to the nearest multiple, so the result lies within half a turn either way:
    // 3.1 and -3.1 differ by 6.2, which becomes about -0.083.
    return std::remainder(a - b, kWholeTurn);
}

} // namespace

std::unique_ptr<YaikBase> createOffsetWristSolver(int wristType, const OffsetWristGeometry& g)
{
    // Types 5 and 6 take the straight length across c2 and xE, so 0.4 and 0.3 give 0.5; the other
    // types take c2 itself.
    const double upperArm = std::hypot(g.c2, g.xE);
    switch (wristType) {
    case 0:
        return std::make_unique<YaikOffsetWristYaskawaHC10>(g.c2, g.c3, g.y5, g.c4, g.c1);
    case 1:
        return std::make_unique<YaikOffsetWristDensoCVR038>(g.c2, g.a2, g.b, g.c3, g.y5, g.c4, g.c1);
    case 2:
        return std::make_unique<YaikOffsetWristAbbCrb>(g.c2, g.a2, g.zF, g.c3, g.c4, g.c1);
    case 3:
        return std::make_unique<YaikOffsetWristAbbCrb15000_10_1_52>(g.a1, g.c2, g.a2, g.zF, g.c3, g.c4, g.c1);
    case 4:
        return std::make_unique<YaikOffsetWristDensoPro1300>(g.c2, g.b, g.c3, g.y5, g.c4, g.c1);
    case 5:
        return std::make_unique<YaikOffsetWristRokaeSR3>(upperArm, g.a2, g.c3, g.b + g.y5, g.c4, g.c1);
    case 6:
        return std::make_unique<YaikOffsetWristRokaeSR4>(upperArm, g.a2, g.c3, g.b + g.y5, g.c4, g.c1);
    default:
        // An unknown type gives null, which the caller has to check before use.
        return nullptr;
    }
}

double offsetWristSolverTilt(int wristType)
{
    // The case numbers must stay in step with createOffsetWristSolver(), since each constant
    // belongs to the class built there.
    switch (wristType) {
    case 5:
        return YaikOffsetWristRokaeSR3::kPhi2;
    case 6:
        return YaikOffsetWristRokaeSR4::kPhi2;
    default:
        return 0.0;
    }
}

Eigen::Isometry3d tiltTargetPose(const Eigen::Isometry3d& target, const Eigen::Vector3d& axis)
{
    Eigen::Quaterniond rotation(target.linear());
    // Multiplying on the right turns about an axis given in the target's own frame. The axis
    // should have unit length: after normalising, one of length 2 would tilt by about 0.002 rad
    // instead of 0.001.
    rotation = rotation * Eigen::Quaterniond(std::cos(kHalfTilt), std::sin(kHalfTilt) * axis.x(),
                                             std::sin(kHalfTilt) * axis.y(), std::sin(kHalfTilt) * axis.z());
    if (rotation.squaredNorm() > 0.0)
        rotation.normalize();
    Eigen::Isometry3d tilted = Eigen::Isometry3d::Identity();
    tilted.linear() = rotation.toRotationMatrix();
    // The position is kept, so an exact solution of the tilted pose misses the real target by
    // rotation alone.
    tilted.translation() = target.translation();
    return tilted;
}

void sortAndDeduplicate(std::vector<Jps>& solutions, double tolerance)
{
    // The generated solvers' ordering is a strict weak ordering on per-joint clusters; it serves here
    // on the six values of each solution.
    std::vector<YaikSolution> six;
    std::vector<Jps> others;
    six.reserve(solutions.size());
    for (const Jps& s : solutions) {
        // Solutions of another length do not fit the six-value type. They skip both sorting and
        // deduplication and go to the end of the list in their old order.
        if (s.count() != 6) {
            others.push_back(s);
            continue;
        }
        YaikSolution values;
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = s[static_cast<uint8_t>(i)];
        six.push_back(values);
    }
    sortAndDeduplicateSolutions(six, tolerance);
    solutions.clear();
    for (const YaikSolution& values : six)
        solutions.emplace_back(values.data(), values.data() + values.size());
    solutions.insert(solutions.end(), others.begin(), others.end());
}

bool hasSolutionNearReference(const std::vector<Jps>& solutions, const Jps& reference)
{
    // Without three arm joints to compare, no solution counts as near.
    if (reference.count() < 3)
        return false;
    for (const Jps& s : solutions) {
        if (s.count() < 3)
            continue;
        bool near = true;
        // Wrapping makes 3.0 and -3.0 only about 0.283 apart, so they count as near. A NaN fails
        // the comparison.
        for (uint8_t i = 0; i < 3 && near; ++i)
            near = std::abs(wrappedDifference(s[i], reference[i])) <= kNearReference[i];
        if (near)
            return true;
    }
    return false;
}

void snapToReferenceTurns(const std::vector<RobotJoint>& joints, const Jps& reference, std::vector<Jps>& solutions)
{
    for (Jps& s : solutions) {
        const size_t n = std::min<size_t>({s.count(), reference.count(), joints.size()});
        Jps snapped = s;
        // A solution with more values than the reference or the joint list is left alone, as its
        // last values could not be checked.
        bool fits = n == s.count();
        for (size_t i = 0; i < n && fits; ++i) {
            const auto k = static_cast<uint8_t>(i);
            // A whole turn means nothing for a prismatic joint, so its value stays and does not
            // decide the fit.
            if (joints[i].kind == 1)
                continue;
            // The value at the reference's turn: the reference plus the wrapped difference.
            const double value = reference[k] + wrappedDifference(s[k], reference[k]);
            const RangeF& limit = joints[i].softLimit;
            // With a reference of 2π, a value of 0.001 becomes about 6.284, near enough to snap if
            // the soft limit reaches that far.
            fits = std::abs(value - reference[k]) <= kSnapTolerance && value > limit.lower - kSnapLimitMargin
                   && value < limit.upper + kSnapLimitMargin;
            snapped[k] = value;
        }
        // All or nothing: one joint that is too far off or outside its limits leaves the entire
        // solution as it was.
        if (fits)
            s = snapped;
    }
}

} // namespace orvo
