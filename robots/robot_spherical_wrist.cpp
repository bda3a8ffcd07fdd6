#include "robot_spherical_wrist.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <orvo/tolerances.h>

#include "closed_form_solutions.h"
#include "spherical_wrist_ik.h"
#include "core/whole_turns.h"

namespace orvo {

namespace {

constexpr uint8_t kSixJoints = 6;
/// Distance [rad] of J5 from 0 or ±π within which J4 and J6 may be re-split towards the reference.
constexpr double kNearWristSingularity = 1e-6;
/// Largest pose change [rad or m per m] that such a re-split beside the singularity may make.
constexpr double kResplitPoseMove = 1e-12;

} // namespace

RobotSphericalWrist::RobotSphericalWrist(const std::string& robotType, CoupledType coupledType, double c1, double a1,
                                         double c2, double a2, double c3, double c4,
                                         const std::vector<double>& minLimits, const std::vector<double>& maxLimits,
                                         const Jps& masteringJoints, const std::string& axisFlip, double b,
                                         const RangeF& link3DynamicLimit, const RangeF& link4DynamicLimit,
                                         const OQuaternion& flangeOrientation, const std::vector<double>& dhPassive)
    : RobotKinematics(robotType, coupledType, masteringJoints, AlgoType::SphericalWrist, kSixJoints, axisFlip,
                      link3DynamicLimit, link4DynamicLimit, dhPassive),
      m_lengths{c1, a1, c2, b, a2, c3, c4}, m_forearm(calcForearmGeometry(m_lengths))
{
    if (minLimits.size() < kSixJoints || maxLimits.size() < kSixJoints)
        throw std::invalid_argument("RobotSphericalWrist needs six joint limits");

    // Each joint frame carries minus its mastering value about its own axis, and the axis its sign, so
    // that s·q = v + m for joint value q and model angle v.
    const auto s = [this](size_t i) { return axisSign(i); };
    const auto m = [this](size_t i) { return mastering(i); };
    const JointFrame frames[kSixJoints] = {
        {{0.0, 0.0, 0.0}, {0.0, 0.0, -m(0)}, {0.0, 0.0, s(0)}},
        {{a1, 0.0, c1}, {0.0, -m(1), 0.0}, {0.0, s(1), 0.0}},
        {{0.0, b, c2}, {0.0, -m(2), 0.0}, {0.0, s(2), 0.0}},
        {{0.0, 0.0, a2}, {-m(3), 0.0, 0.0}, {s(3), 0.0, 0.0}},
        {{c3, 0.0, 0.0}, {0.0, -m(4), 0.0}, {0.0, s(4), 0.0}},
        {{c4, 0.0, 0.0}, {-m(5), 0.0, 0.0}, {s(5), 0.0, 0.0}},
    };
    setRevoluteJoints(frames, kSixJoints, minLimits, maxLimits);

    // A quarter turn about y points the flange's z axis along J6, then the configured orientation.
    setFlangeInLastJoint(Pose(OQuaternion::fromRpy(0.0, M_PI_2, 0.0) * flangeOrientation));
}

RobotSphericalWrist::~RobotSphericalWrist() = default;

double RobotSphericalWrist::upperArmLength() const
{
    return m_lengths.c2;
}

std::vector<Jps> RobotSphericalWrist::calcAllIkSolutionForFlangePoseInBaseFrame(const Pose& flangeInBase,
                                                                               const Jps&) const
{
    return solveSphericalWristIk(flangeInBase, false);
}

std::vector<Jps> RobotSphericalWrist::solveSphericalWristIk(const Pose& flangeInBase, bool keepModelAngles) const
{
    const Eigen::Isometry3d lastJointPose = (flangeInBase * flangeInLastJoint().inverse()).toAffineEigen();
    std::vector<Jps> solutions;
    const auto q1 = calcQ1Candidates(lastJointPose);
    if (!q1)
        return solutions;
    solutions.reserve(8);
    calcIkForQ1(lastJointPose, q1->first, solutions);
    calcIkForQ1(lastJointPose, q1->second, solutions);
    if (keepModelAngles)
        return solutions;
    for (Jps& solution : solutions)
        solution = modelAnglesToJps(*this, solution);
    wrapIntoJointLimitWindow(joints(), solutions);
    return solutions;
}

std::optional<std::pair<double, double>> RobotSphericalWrist::calcQ1Candidates(const Eigen::Isometry3d& lastJointPose) const
{
    return calcSphericalWristQ1Candidates(m_lengths, lastJointPose);
}

void RobotSphericalWrist::calcIkForQ1(const Eigen::Isometry3d& lastJointPose, double q1, std::vector<Jps>& solutions) const
{
    calcSphericalWristIkForQ1(m_lengths, m_forearm, lastJointPose, q1, solutions);
}

void RobotSphericalWrist::calcWristAngles(const Eigen::Isometry3d& lastJointPose, double q1, double q2, double q3,
                                          std::vector<Jps>& solutions)
{
    calcSphericalWristAngles(lastJointPose, q1, q2, q3, solutions);
}

void RobotSphericalWrist::reviseIkSolution(const Jps& reference, std::vector<Jps>& solutions,
                                           std::vector<SolsExceedLimit>* exceeded) const
{
    // The split comes first so that the limit test of the base sees the values that are returned.
    for (Jps& solution : solutions)
        splitAtWristSingularity(reference, solution);
    RobotKinematics::reviseIkSolution(reference, solutions, exceeded);
}

void RobotSphericalWrist::splitAtWristSingularity(const Jps& reference, Jps& solution) const
{
    if (solution.count() < kSixJoints || reference.count() < kSixJoints)
        return;
    // Judged on model angles: the joint values carry mastering, flips and coupling terms.
    const Jps d = decoupleJps(solution);
    const auto modelAngle = [this](const Jps& values, size_t i) { return axisSign(i) * values[i] - mastering(i); };
    // Within a half turn the remainder is the angle itself; only other angles pay for the division.
    const double v5 = modelAngle(d, 4);
    const double q5 = std::abs(v5) <= M_PI ? v5 : std::remainder(v5, kWholeTurn);
    // A wrist singular to within rounding is re-split freely. Beside it J4 + J6 is no longer the whole
    // wrist rotation, and sharing it out moves the pose by about J5's distance from the singularity
    // times the shift: there it is re-split only where that stays far below the IK tolerance, which
    // takes out the rounding noise of J4 and J6 (of order eps / sin J5) towards the reference.
    const double offZero = std::abs(q5);
    const double offHalfTurn = M_PI - std::abs(q5);
    const bool atZero = offZero <= offHalfTurn;
    const double off = atZero ? offZero : offHalfTurn;
    if (!(off <= kNearWristSingularity))
        return;
    // The reference is taken inside the soft limits, where the revision puts the result anyway: around a
    // huge reference the shared-out values would carry rounding errors of its size (and miss the pose),
    // and a reference that is not a number has no side to share towards.
    const Jps r = decoupleJps(reference);
    const auto referenceAngle = [&](size_t i) {
        const RangeF& limit = joints()[i].softLimit;
        const double value = r[i] > limit.upper ? limit.upper : (r[i] < limit.lower ? limit.lower : r[i]);
        return axisSign(i) * value - mastering(i);
    };
    const double v4 = modelAngle(d, 3);
    const double v6 = modelAngle(d, 5);
    const double r4 = referenceAngle(3);
    const double r6 = referenceAngle(5);
    for (double value : {v4, v6, r4, r6}) {
        if (!std::isfinite(value) || std::abs(value) > kMaxTurnableValue)
            return;
    }

    // At J5 = 0 the wrist turns by v4 + v6, at J5 = ±π by v4 - v6. That invariant is taken at the turn
    // nearest the reference's and shared out so that J4 and J6 move equally far from the reference.
    double newV4;
    double newV6;
    if (atZero) {
        double sum = v4 + v6;
        sum += kWholeTurn * std::round((r4 + r6 - sum) / kWholeTurn);
        newV4 = 0.5 * (r4 - r6 + sum);
        newV6 = 0.5 * (r6 - r4 + sum);
    } else {
        double difference = v4 - v6;
        difference += kWholeTurn * std::round((r4 - r6 - difference) / kWholeTurn);
        newV4 = 0.5 * (r4 + r6 + difference);
        newV6 = 0.5 * (r4 + r6 - difference);
    }
    // Whole turns of either joint leave the pose as it is.
    const double shift = std::max(std::abs(std::remainder(newV4 - v4, kWholeTurn)), std::abs(std::remainder(newV6 - v6, kWholeTurn)));
    if (off > kWristSnapMargin && !(off * shift <= kResplitPoseMove))
        return;
    // J4 and J6 drive no coupling term of another joint, so their values move with their model angles.
    solution[3] += axisSign(3) * (newV4 - v4);
    solution[5] += axisSign(5) * (newV6 - v6);
}

} // namespace orvo
