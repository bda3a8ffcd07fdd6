/*
 * Models SCARA arms with three or four joints and solves their inverse kinematics in closed form.
 * The constructors build the joint chain from lengths, signs and mastering. The inverse kinematics
 * runs the other way: it solves the height and the planar two-link arm as model values, turns
 * these into joint values, then wraps them into the limit windows. The four-joint arm reuses the
 * chain and the planar solve of the three-joint one, and adds a last revolute joint that takes up
 * the rest of the target's yaw.
 */
#include "robot_scara.h"

#include <stdexcept>

#include "closed_form_solutions.h"
#include "level_target.h"
#include "planar_arm_ik.h"

namespace orvo {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr uint8_t kPrismatic = 1;

} // namespace

RobotScara3::RobotScara3(const std::string& robotType, double h1, double h2, double zTool, double l1, double l2,
                         const std::vector<double>& minLimits, const std::vector<double>& maxLimits,
                         const Jps& masteringJoints, const std::string& axisFlip,
                         const OQuaternion& flangeOrientation, uint8_t dof)
    : RobotKinematics(robotType, CoupledType::NoCoupling, masteringJoints, AlgoType::Scara, dof, axisFlip,
                      RangeF(0.0, 0.0), RangeF(0.0, 0.0), {}),
      m_zTool(zTool), m_l1(l1), m_l2(l2)
{
    // Must come before the joints are built, which index both limit vectors; with dof = 4 it also
    // covers the fourth limit read by RobotScara4's constructor.
    if (minLimits.size() < dof || maxLimits.size() < dof)
        throw std::invalid_argument("A SCARA needs one limit per joint");
    const auto s = [this](size_t i) { return axisSign(i); };
    const auto m = [this](size_t i) { return mastering(i); };
    std::vector<RobotJoint>& joints = rJoints();
    joints.clear();
    joints.reserve(dof);
    // The offset -m and the axis sign s give the model angle v = s·q - m: with s = -1, m = 0.5 and
    // q = 0.2, v is -0.7.
    joints.emplace_back(OVector3d(0.0, 0.0, h1), OVector3d(0.0, 0.0, -m(0)), OVector3d(0.0, 0.0, s(0)), minLimits[0],
                        maxLimits[0], 0);
    joints.emplace_back(OVector3d(l1, 0.0, h2), OVector3d(0.0, 0.0, -m(1)), OVector3d(0.0, 0.0, s(1)), minLimits[1],
                        maxLimits[1], 0);
    // J3's mastering is a length: its origin is lowered by it, so the flange is at zTool - m2 + s2·q3.
    joints.emplace_back(OVector3d(l2, 0.0, zTool - h1 - h2 - m(2)), OVector3d(), OVector3d(0.0, 0.0, s(2)),
                        minLimits[2], maxLimits[2], kPrismatic);
    // A half turn about y points the flange's z axis down, then the configured orientation.
    setFlangeInLastJoint(Pose(OQuaternion::fromRpy(0.0, kPi, 0.0) * flangeOrientation));
}

RobotScara3::~RobotScara3() = default;

double RobotScara3::upperArmLength() const
{
    return m_l1;
}

std::vector<LinkType> RobotScara3::getLinksType() const
{
    return {LinkType::Base, LinkType::UpperArm, LinkType::Forearm, LinkType::Wrist};
}

std::vector<Jps> RobotScara3::calcPlanarIk(const OVector3d& position) const
{
    std::vector<Jps> solutions;
    // The model height is measured from zTool: a target at z = 0.10 with zTool = 0.25 asks for
    // -0.15.
    const std::optional<double> height =
        reachableHeight(position.z() - m_zTool, axisSign(2), mastering(2), joints()[2].softLimit);
    if (!height)
        return solutions;
    const PlanarArmSolutions arm = solvePlanarArm(m_l1, m_l2, position.x(), position.y());
    solutions.reserve(arm.count);
    // Height does not depend on the elbow, so the arm solutions share one J3 value.
    for (size_t i = 0; i < arm.count; ++i)
        solutions.push_back(Jps{arm.angles[i].first, arm.angles[i].elbow, *height});
    return solutions;
}

std::vector<Jps> RobotScara3::calcAllIkSolutionForFlangePoseInBaseFrame(const Pose& flangeInBase, const Jps&) const
{
    std::vector<Jps> solutions = calcPlanarIk(flangeInBase.position());
    // The limits apply to joint values, so signs and mastering go in before the wrap.
    for (Jps& solution : solutions)
        solution = modelAnglesToJps(*this, solution);
    wrapIntoJointLimitWindow(joints(), solutions);
    return solutions;
}

RobotScara4::RobotScara4(const std::string& robotType, double h1, double h2, double zTool, double l1, double l2,
                         const std::vector<double>& minLimits, const std::vector<double>& maxLimits,
                         const Jps& masteringJoints, const std::string& axisFlip,
                         const OQuaternion& flangeOrientation)
    : RobotScara3(robotType, h1, h2, zTool, l1, l2, minLimits, maxLimits, masteringJoints, axisFlip,
                  flangeOrientation, 4)
{
    // J4 sits in J3's frame, so the flange has no offset from it; its mastering is that of joint 4.
    rJoints().emplace_back(OVector3d(), OVector3d(0.0, 0.0, -mastering(3)), OVector3d(0.0, 0.0, axisSign(3)),
                           minLimits[3], maxLimits[3], 0);
}

RobotScara4::~RobotScara4() = default;

std::vector<Pose> RobotScara4::calcTransformOfJoints(const Jps& jps) const
{
    std::vector<Pose> frames = RobotKinematics::calcTransformOfJoints(jps);
    // Index 2 is J3's frame; without it J1, J2 and J4 remain, which with the base match the four
    // links.
    if (frames.size() > 2)
        frames.erase(frames.begin() + 2);
    return frames;
}

size_t RobotScara4::linkCount() const
{
    return 4;
}

std::vector<Jps> RobotScara4::calcAllIkSolutionForFlangePoseInBaseFrame(const Pose& flangeInBase, const Jps&) const
{
    // Taking off the flange's fixed rotation leaves J4's own frame, whose yaw is the sum of the
    // model angles of J1, J2 and J4.
    const Eigen::Isometry3d last = (flangeInBase * flangeInLastJoint().inverse()).toAffineEigen();
    std::vector<Jps> solutions;
    if (!isZAxisVertical(last))
        return solutions;
    const double yaw = yawOf(last);
    solutions = calcPlanarIk(flangeInBase.position());
    // J4 gets what J1 and J2 leave of the yaw: for yaw 1.5, J1 0.4 and J2 0.6 it turns 0.5, so
    // each elbow posture has its own J4.
    for (Jps& s : solutions)
        s = modelAnglesToJps(*this, Jps{s[0], s[1], s[2], yaw - s[0] - s[1]});
    wrapIntoJointLimitWindow(joints(), solutions);
    return solutions;
}

} // namespace orvo
