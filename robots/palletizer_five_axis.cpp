/*
 * Models a palletizer arm with five revolute joints whose fourth joint keeps the wrist level. The
 * constructor turns six lengths, the mastering values and the axis signs into joint frames and a
 * flange pose, which the forward kinematics chains together. The inverse kinematics removes the
 * flange pose, lets solvePalletizerArm find J1 to J3, and derives J4 and J5 from those angles.
 */
#include <orvo/robot_palletizer.h>

#include <stdexcept>

#include "closed_form_solutions.h"
#include "palletizer_ik.h"

namespace orvo {

namespace {

constexpr uint8_t kFiveJoints = 5;
constexpr double kPi = 3.141592653589793;

} // namespace

PalletizerFiveAxisKukaKr4702PaLike::PalletizerFiveAxisKukaKr4702PaLike(
    const std::string& robotType, CoupledType coupledType, double p0, double p1, double p2, double p3, double p4,
    double p5, const std::vector<double>& minLimits, const std::vector<double>& maxLimits, const Jps& masteringJoints,
    const std::string& axisFlip, const RangeF& link3DynamicLimit, const std::vector<double>& dhPassive,
    const OQuaternion& flangeOrientation)
    : RobotKinematics(robotType, coupledType, masteringJoints, AlgoType::PalletizerFiveAxis, kFiveJoints, axisFlip,
                      link3DynamicLimit, RangeF(0.0, 0.0), dhPassive),
      m_lengths{p0, p1, p2, p3, p4, p5}
{
    // Checked before the limits are handed on for five joints; longer lists pass.
    if (minLimits.size() < kFiveJoints || maxLimits.size() < kFiveJoints)
        throw std::invalid_argument("A five-axis palletizer needs five joint limits");
    // Each joint frame carries minus its mastering value about its own axis (s·q = v + m).
    const auto s = [this](size_t i) { return axisSign(i); };
    const auto m = [this](size_t i) { return mastering(i); };
    // Each origin is given in the previous joint's frame. With all model angles 0, J5 lies at x =
    // p1 + p3 + p4 and z = p0 + p2 - p5. solvePalletizerArm subtracts the same offsets from
    // m_lengths, so the two must change together.
    const JointFrame frames[kFiveJoints] = {
        {{0.0, 0.0, 0.0}, {0.0, 0.0, -m(0)}, {0.0, 0.0, s(0)}},
        {{p1, 0.0, p0}, {0.0, -m(1), 0.0}, {0.0, s(1), 0.0}},
        {{0.0, 0.0, p2}, {0.0, -m(2), 0.0}, {0.0, s(2), 0.0}},
        {{p3, 0.0, 0.0}, {0.0, -m(3), 0.0}, {0.0, s(3), 0.0}},
        {{p4, 0.0, -p5}, {0.0, 0.0, -m(4)}, {0.0, 0.0, s(4)}},
    };
    setRevoluteJoints(frames, kFiveJoints, minLimits, maxLimits);
    // A half turn about y points the flange's z axis down, then the configured orientation.
    setFlangeInLastJoint(Pose(OQuaternion::fromRpy(0.0, kPi, 0.0) * flangeOrientation));
}

PalletizerFiveAxisKukaKr4702PaLike::PalletizerFiveAxisKukaKr4702PaLike(const PalletizerFiveAxisKukaKr4702PaLike& other) = default;
PalletizerFiveAxisKukaKr4702PaLike::PalletizerFiveAxisKukaKr4702PaLike(PalletizerFiveAxisKukaKr4702PaLike&& other) = default;
PalletizerFiveAxisKukaKr4702PaLike::~PalletizerFiveAxisKukaKr4702PaLike() = default;

double PalletizerFiveAxisKukaKr4702PaLike::upperArmLength() const
{
    return m_lengths.p2;
}

std::vector<Pose> PalletizerFiveAxisKukaKr4702PaLike::calcTransformOfJoints(const Jps& jps) const
{
    // The joint transforms need each joint's own turn, so coupled controller values are converted
    // first.
    const Jps d = decoupleJps(jps);
    std::vector<Pose> frames;
    frames.reserve(kFiveJoints + size_t(passiveLinkCount()));
    Pose t = basePoseInRobotFrame();
    for (size_t i = 0; i < kFiveJoints; ++i) {
        t *= joints()[i].calcTransform(d[i]);
        frames.push_back(t);
    }
    // Passive link frames follow the five joint frames, so index i remains joint i with or without
    // linkages.
    if (hasJ3PassiveLinkage())
        appendTransformOfJ3Plinks(d, frames, true);
    if (hasJ2PassiveLinkage())
        appendTransformOfJ2Plinks(d, frames, true);
    return frames;
}

std::array<uint8_t, RobotKinematics::kJointLocationTypeCount> PalletizerFiveAxisKukaKr4702PaLike::jointPoseIndexes() const
{
    return {0, 1, 2, 2, 3};
}

// The reference is ignored. An empty list means the wrist is not level, lies on the J1 axis or is
// out of reach.
std::vector<Jps> PalletizerFiveAxisKukaKr4702PaLike::calcAllIkSolutionForFlangePoseInBaseFrame(const Pose& flangeInBase,
                                                                                              const Jps&) const
{
    const Eigen::Isometry3d wrist = (flangeInBase * flangeInLastJoint().inverse()).toAffineEigen();
    const PalletizerArmSolutions arm = solvePalletizerArm(m_lengths, wrist);
    std::vector<Jps> solutions;
    solutions.reserve(arm.count);
    for (size_t i = 0; i < arm.count; ++i) {
        // For q1 = 30°, q2 = 20°, q3 = 10° and yaw = 90°, J4 is -30° and J5 is 60°.
        const PalletizerArmAngles& a = arm.angles[i];
        // J4 cancels the pitch of J2 and J3, as the parallelogram of the four-axis arm does.
        solutions.push_back(modelAnglesToJps(*this, Jps{a.q1, a.q2, a.q3, -a.q2 - a.q3, a.yaw - a.q1}));
    }
    // yaw - q1 can exceed half a turn: yaw = 90° with q1 = -150° gives 240°.
    wrapIntoJointLimitWindow(joints(), solutions);
    return solutions;
}

} // namespace orvo
