#include "robot_five_axis.h"

#include <cmath>
#include <stdexcept>

#include "closed_form_solutions.h"
#include "general_spherical_wrist_ik.h"
#include "model_angle_refinement.h"

namespace orvo {

namespace {

constexpr uint8_t kFiveJoints = 5;
/// Tolerance of the tests that decide whether a six-axis solution is one of the five-axis arm.
constexpr double kFoldTolerance = 1e-5;
/// A forearm roll below this, on a well-conditioned solution, leaves the pose exact to rounding.
constexpr double kExactRoll = 1e-12;

/// The five values with a zero inserted as the fourth (the forearm roll of the six-axis arm).
std::vector<double> withForearmRoll(const std::vector<double>& five)
{
    return {five[0], five[1], five[2], 0.0, five[3], five[4]};
}

} // namespace

RobotFiveAxis::RobotFiveAxis(const std::string& robotType, CoupledType coupledType, double c1, double a1, double c2,
                             double a2, double c3, double c4, const std::vector<double>& minLimits,
                             const std::vector<double>& maxLimits, const Jps& masteringJoints,
                             const std::string& axisFlip, const RangeF& link3DynamicLimit,
                             const RangeF& link4DynamicLimit, const std::vector<double>& dhPassive,
                             const OQuaternion& flangeOrientation)
    : RobotKinematics(robotType, coupledType, masteringJoints, AlgoType::FiveAxis, kFiveJoints, axisFlip,
                      link3DynamicLimit, link4DynamicLimit, dhPassive),
      m_lengths{c1, a1, c2, 0.0, a2, c3, c4}
{
    if (minLimits.size() < kFiveJoints || maxLimits.size() < kFiveJoints)
        throw std::invalid_argument("RobotFiveAxis needs five joint limits");

    const auto s = [this](size_t i) { return axisSign(i); };
    const auto m = [this](size_t i) { return mastering(i); };
    const JointFrame frames[kFiveJoints] = {
        {{0.0, 0.0, 0.0}, {0.0, 0.0, -m(0)}, {0.0, 0.0, s(0)}},
        {{a1, 0.0, c1}, {0.0, -m(1), 0.0}, {0.0, s(1), 0.0}},
        {{0.0, 0.0, c2}, {0.0, -m(2), 0.0}, {0.0, s(2), 0.0}},
        {{c3, 0.0, a2}, {0.0, -m(3), 0.0}, {0.0, s(3), 0.0}},
        {{c4, 0.0, 0.0}, {-m(4), 0.0, 0.0}, {s(4), 0.0, 0.0}},
    };
    setRevoluteJoints(frames, kFiveJoints, minLimits, maxLimits);
    setFlangeInLastJoint(Pose(OQuaternion::fromRpy(0.0, M_PI_2, 0.0) * flangeOrientation));

    // The inner six-axis arm: the forearm roll inserted as J4 with no mastering and no flip. A flip text
    // shorter than five characters reads as unflipped for the missing joints. It gets this model's
    // flange orientation, so that its IK removes the same flange frame as this model's forward
    // kinematics adds; its coupling and ranges do not matter, since only its model angles are read.
    std::string flips = axisFlip.substr(0, kFiveJoints);
    flips.resize(kFiveJoints, '0');
    const std::string sixFlips = flips.substr(0, 3) + "0" + flips.substr(3, 2);
    const Jps sixMastering{m(0), m(1), m(2), 0.0, m(3), m(4)};
    m_wristModel = std::make_unique<RobotSphericalWrist>(
        robotType, CoupledType::NoCoupling, c1, a1, c2, a2, c3, c4, withForearmRoll(minLimits),
        withForearmRoll(maxLimits), sixMastering, sixFlips, 0.0, RangeF(0.0, 0.0), RangeF(0.0, 0.0),
        flangeOrientation, std::vector<double>());
}

RobotFiveAxis::~RobotFiveAxis() = default;

double RobotFiveAxis::upperArmLength() const
{
    return m_lengths.c2;
}

std::array<uint8_t, RobotKinematics::kJointLocationTypeCount> RobotFiveAxis::jointPoseIndexes() const
{
    return {0, 1, 2, 2, 3};
}

std::vector<Jps> RobotFiveAxis::calcAllIkSolutionForFlangePoseInBaseFrame(const Pose& flangeInBase, const Jps&) const
{
    const Eigen::Isometry3d target = flangeInBase.toAffineEigen();
    std::vector<Jps> solutions;
    for (const Jps& t : m_wristModel->solveSphericalWristIk(flangeInBase, true)) {
        // Rx(t3)·Ry(t4)·Rx(t5) is Rx(t3 + t5) at t4 = 0 and Ry(π)·Rx(t5 − t3) at t4 = π: there the forearm
        // roll folds into the flange roll. Elsewhere only solutions without a forearm roll are reachable.
        const bool pitchAtZero = std::abs(std::sin(t[4])) <= kFoldTolerance && std::abs(std::cos(t[4]) - 1.0) <= kFoldTolerance;
        const bool pitchAtHalfTurn = std::abs(std::sin(t[4])) <= kFoldTolerance && std::abs(std::cos(t[4]) + 1.0) <= kFoldTolerance;
        double roll;
        bool exact = false;
        if (pitchAtZero) {
            roll = t[5] + t[3];
        } else if (pitchAtHalfTurn) {
            roll = t[5] - t[3];
        } else if (std::abs(t[3]) <= kFoldTolerance) {
            roll = t[5];
            exact = std::abs(t[3]) <= kExactRoll && isWellConditioned(m_lengths, t);
        } else {
            continue;
        }
        // The folds hold exactly only at a pitch of exactly 0 or π, and a roll within the tolerance is
        // not none: unless the solution is exact to rounding, the refinement takes it onto the pose or
        // drops it.
        Jps v{t[0], t[1], t[2], t[4], roll};
        if (exact || refineModelAnglesOntoPose(*this, flangeInLastJoint(), target, v))
            solutions.push_back(modelAnglesToJps(*this, v));
    }
    wrapIntoJointLimitWindow(joints(), solutions);
    return solutions;
}

} // namespace orvo
