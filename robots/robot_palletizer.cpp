/*
 * Models four-axis arms in which a dependent joint, JX, sits between J3 and J4 and cancels the
 * pitch of J2 and J3, so that J4's axis stays parallel to the base's z axis. Forward kinematics
 * first decouples the joint values, derives JX from them and multiplies the frames in the order
 * J1, J2, J3, JX, J4, flange. The inverse solves the arm in model angles and then converts and
 * wraps them. The rigid-body chain carries JX as a fifth coordinate, so its joint order and the
 * map from joint values must agree.
 */
#include <orvo/robot_palletizer.h>

#include <stdexcept>

#include "chain_coordinates.h"
#include "closed_form_solutions.h"
#include "palletizer_ik.h"

namespace orvo {

namespace {

constexpr uint8_t kFourJoints = 4;
constexpr double kPi = 3.141592653589793;

} // namespace

AbstractRobotPalletizer::AbstractRobotPalletizer(const std::string& robotType, CoupledType coupledType, double p0,
                                                 double p1, double p2, double p3, double p4, double p5,
                                                 const std::vector<double>& minLimits,
                                                 const std::vector<double>& maxLimits, const Jps& masteringJoints,
                                                 const std::string& axisFlip, AlgoType algoType,
                                                 const RangeF& link3DynamicLimit, const std::vector<double>& dhPassive,
                                                 const OQuaternion& flangeOrientation)
    : RobotKinematics(robotType, coupledType, masteringJoints, algoType, kFourJoints, axisFlip, link3DynamicLimit,
                      RangeF(0.0, 0.0), dhPassive),
      m_lengths{p0, p1, p2, p3, p4, p5}
{
    if (minLimits.size() < kFourJoints || maxLimits.size() < kFourJoints)
        throw std::invalid_argument("A palletizer needs four joint limits");
    // Each joint frame carries minus its mastering value about its own axis (s·q = v + m).
    const auto s = [this](size_t i) { return axisSign(i); };
    const auto m = [this](size_t i) { return mastering(i); };
    // The fourth frame is relative to JX, not to J3, so p4 and p5 keep their horizontal and
    // vertical directions as the arm moves. The length p3 is missing here because the derived
    // class puts it into JX; multiplying joints() alone therefore does not give the flange pose.
    const JointFrame frames[kFourJoints] = {
        {{0.0, 0.0, 0.0}, {0.0, 0.0, -m(0)}, {0.0, 0.0, s(0)}},
        {{p1, 0.0, p0}, {0.0, -m(1), 0.0}, {0.0, s(1), 0.0}},
        {{0.0, 0.0, p2}, {0.0, -m(2), 0.0}, {0.0, s(2), 0.0}},
        {{p4, 0.0, -p5}, {0.0, 0.0, -m(3)}, {0.0, 0.0, s(3)}},
    };
    setRevoluteJoints(frames, kFourJoints, minLimits, maxLimits);
    // A half turn about y points the flange's z axis down, then the configured orientation.
    setFlangeInLastJoint(Pose(OQuaternion::fromRpy(0.0, kPi, 0.0) * flangeOrientation));
}

AbstractRobotPalletizer::AbstractRobotPalletizer(const AbstractRobotPalletizer& other) = default;
AbstractRobotPalletizer::AbstractRobotPalletizer(AbstractRobotPalletizer&& other) = default;
AbstractRobotPalletizer::~AbstractRobotPalletizer() = default;

double AbstractRobotPalletizer::upperArmLength() const
{
    return m_lengths.p2;
}

RobotPalletizer::RobotPalletizer(const std::string& robotType, CoupledType coupledType, double p0, double p1,
                                 double p2, double p3, double p4, double p5, const std::vector<double>& minLimits,
                                 const std::vector<double>& maxLimits, const Jps& masteringJoints,
                                 const std::string& axisFlip, const RangeF& link3DynamicLimit,
                                 const std::vector<double>& dhPassive, const OQuaternion& flangeOrientation)
    : AbstractRobotPalletizer(robotType, coupledType, p0, p1, p2, p3, p4, p5, minLimits, maxLimits, masteringJoints,
                              axisFlip, AlgoType::Palletizer, link3DynamicLimit, dhPassive, flangeOrientation)
{
    // JX turns back by the model angles of J2 and J3, -(s1·d2 - m1) - (s2·d3 - m2). The constant
    // m1 + m2 is a fixed turn of its origin, so that its joint value stays linear in the joint values
    // and the rigid-body chain can carry it as a coordinate.
    m_jointJX = RobotJoint(OVector3d(p3, 0.0, 0.0), OVector3d(0.0, mastering(1) + mastering(2), 0.0),
                           OVector3d(0.0, 1.0, 0.0), -kPi, kPi, 0);
}

RobotPalletizer::RobotPalletizer(const RobotPalletizer& other) = default;
RobotPalletizer::RobotPalletizer(RobotPalletizer&& other) = default;
RobotPalletizer::~RobotPalletizer() = default;

// Expects decoupled values. With both signs 1, m1 = 0.1, m2 = 0, d[1] = 0.5 and d[2] = 0.3 it
// returns -0.8; JX's origin adds 0.1, and the net -0.7 cancels the model angles 0.4 + 0.3.
double RobotPalletizer::calcAngleJX(const Jps& d) const
{
    return -axisSign(1) * d[1] - axisSign(2) * d[2];
}

// JX's position, index 3, is relied on by createRigidBodyChain and by row 3 of calcJpsToQ; change
// the three together.
std::vector<RobotJoint> RobotPalletizer::chainJoints() const
{
    const std::vector<RobotJoint>& j = joints();
    return {j[0], j[1], j[2], m_jointJX, j[3]};
}

Pose RobotPalletizer::calcFlangeFk(const Jps& jps) const
{
    const Jps d = decoupleJps(jps);
    const std::vector<RobotJoint>& j = joints();
    Pose t = basePoseInRobotFrame();
    t *= j[0].calcTransform(d[0]);
    t *= j[1].calcTransform(d[1]);
    t *= j[2].calcTransform(d[2]);
    t *= m_jointJX.calcTransform(calcAngleJX(d));
    t *= j[3].calcTransform(d[3]);
    return t * flangeInLastJoint();
}

std::vector<Pose> RobotPalletizer::calcTransformOfJoints(const Jps& jps) const
{
    const Jps d = decoupleJps(jps);
    const std::vector<RobotJoint>& j = joints();
    std::vector<Pose> frames;
    frames.reserve(5 + size_t(passiveLinkCount()));
    Pose t = basePoseInRobotFrame();
    const auto step = [&](const RobotJoint& joint, double value) {
        t *= joint.calcTransform(value);
        frames.push_back(t);
    };
    step(j[0], d[0]);
    step(j[1], d[1]);
    step(j[2], d[2]);
    step(m_jointJX, calcAngleJX(d));
    step(j[3], d[3]);
    // Passive links go behind the five serial frames, J3's before J2's, so the indexes 0 to 4 that
    // jointPoseIndexes draws on don't depend on which linkages the arm has.
    if (hasJ3PassiveLinkage())
        appendTransformOfJ3Plinks(d, frames, true);
    if (hasJ2PassiveLinkage())
        appendTransformOfJ2Plinks(d, frames, true);
    return frames;
}

size_t RobotPalletizer::linkCount() const
{
    // The 6 stands for the base and the five serial links including JX; three passive links would
    // give 9.
    return size_t(passiveLinkCount()) + 6;
}

std::array<uint8_t, RobotKinematics::kJointLocationTypeCount> RobotPalletizer::jointPoseIndexes() const
{
    // These index calcTransformOfJoints: J3's frame, 2, serves two locations, and 3 is JX, not J4,
    // which is at 4.
    return {0, 1, 2, 2, 3};
}

std::vector<Jps> RobotPalletizer::calcAllIkSolutionForFlangePoseInBaseFrame(const Pose& flangeInBase,
                                                                           const Jps&) const
{
    const Eigen::Isometry3d wrist = (flangeInBase * flangeInLastJoint().inverse()).toAffineEigen();
    const PalletizerArmSolutions arm = solvePalletizerArm(lengths(), wrist);
    std::vector<Jps> solutions;
    solutions.reserve(arm.count);
    for (size_t i = 0; i < arm.count; ++i) {
        const PalletizerArmAngles& a = arm.angles[i];
        // With the pitch cancelled, J1 and J4 turn about parallel axes and the yaw is q1 + q4,
        // hence the difference. For q1 = -3 and yaw = 3 it is 6, more than half a turn, which is
        // one reason the wrap has to follow.
        solutions.push_back(modelAnglesToJps(*this, Jps{a.q1, a.q2, a.q3, a.yaw - a.q1}));
    }
    wrapIntoJointLimitWindow(joints(), solutions);
    return solutions;
}

// The last argument is JX's zero-based place in chainJoints(); as a body it is number 4 because
// the base comes first.
kinematics::RigidBodyChain RobotPalletizer::createRigidBodyChain() const
{
    // JX, body 4, follows the arm whatever its angle: no bounds.
    return createSerialChain(chainJoints(), basePoseInRobotFrame(), flangeInLastJoint(), 3);
}

kinematics::internal::JpsToQ RobotPalletizer::calcJpsToQ() const
{
    // The base's map gives the decoupled values d = D·j of the model's coupling; the chain's
    // coordinates are (d1, d2, d3, -s1·d2 - s2·d3, d4).
    const Eigen::MatrixXd d = matrixOfJpsToQ(RobotKinematics::calcJpsToQ());
    Eigen::MatrixXd c(5, kFourJoints);
    c.row(0) = d.row(0);
    c.row(1) = d.row(1);
    c.row(2) = d.row(2);
    // Must match calcAngleJX. The signs appear only in this row because JX turns about plain +y,
    // while the other joints carry their flips in their axes. With both signs 1 and no coupling
    // the row is (0, -1, -1, 0); if d3 were j3 - j2, it would be (0, 0, -1, 0), and JX would
    // follow J3 alone.
    c.row(3) = -axisSign(1) * d.row(1) - axisSign(2) * d.row(2);
    c.row(4) = d.row(3);
    return jpsToQFromMatrix(c);
}

} // namespace orvo
