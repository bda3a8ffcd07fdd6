/*
 * Models a gantry as a chain of prismatic joints whose origins carry the flange offset and the
 * mastering, so the inverse solution needs no trigonometry for the linear axes. Solving strips the
 * flange transform set by the constructor, tests whether the remaining orientation is reachable,
 * and reads the joint values straight from the position. The four-axis variant appends a revolute
 * joint to the list the base constructor built and replaces the flange transform, so its
 * orientation test leaves the turn about z free.
 */
#include "robot_cartesian.h"

#include <cmath>
#include <stdexcept>

#include <orvo/tolerances.h>

#include "closed_form_solutions.h"

namespace orvo {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr uint8_t kPrismatic = 1;

} // namespace

RobotCartesian::RobotCartesian(const std::string& robotType, double o1, double o2, double o3,
                               const std::vector<double>& minLimits, const std::vector<double>& maxLimits,
                               const Jps& masteringJoints, const std::string& axisFlip, uint8_t dof)
    : RobotKinematics(robotType, CoupledType::NoCoupling, masteringJoints, AlgoType::Cartesian, dof, axisFlip,
                      RangeF(0.0, 0.0), RangeF(0.0, 0.0), {}),
      m_o1(o1), m_o2(o2), m_o3(o3)
{
    if (minLimits.size() < dof || maxLimits.size() < dof)
        throw std::invalid_argument("A gantry needs one limit per joint");
    // A linear joint's mastering shifts its origin back along its unflipped axis.
    const auto s = [this](size_t i) { return axisSign(i); };
    const auto m = [this](size_t i) { return mastering(i); };
    std::vector<RobotJoint>& joints = rJoints();
    joints.clear();
    // Three joints are added here whatever dof is; with a dof of 4 the reserved fourth place is
    // filled by the derived constructor.
    joints.reserve(dof);
    // With o1 = 0.5, mastering 0.1, a flipped axis and q = -0.3, the carriage stands at 0.5 - 0.1
    // + 0.3 = 0.7. The inverse takes 0.7 - 0.5 = 0.2, adds the mastering and applies the sign to
    // get -0.3 again.
    joints.emplace_back(OVector3d(o1 - m(0), o2, o3), OVector3d(), OVector3d(s(0), 0.0, 0.0), minLimits[0],
                        maxLimits[0], kPrismatic);
    joints.emplace_back(OVector3d(0.0, -m(1), 0.0), OVector3d(), OVector3d(0.0, s(1), 0.0), minLimits[1], maxLimits[1],
                        kPrismatic);
    joints.emplace_back(OVector3d(0.0, 0.0, -m(2)), OVector3d(), OVector3d(0.0, 0.0, s(2)), minLimits[2], maxLimits[2],
                        kPrismatic);
    // A half turn about y points the flange's z axis down.
    setFlangeInLastJoint(Pose(OQuaternion::fromRpy(0.0, kPi, 0.0)));
}

RobotCartesian::~RobotCartesian() = default;

double RobotCartesian::upperArmLength() const
{
    return 1.0;
}

std::vector<LinkType> RobotCartesian::getLinksType() const
{
    return {LinkType::Base, LinkType::UpperArm, LinkType::Forearm, LinkType::Forearm};
}

Jps RobotCartesian::linearModelValues(const OVector3d& position) const
{
    // Mastering and axis signs stay out of these values because modelAnglesToJps applies them;
    // subtracting them here too would count them twice.
    return Jps{position.x() - m_o1, position.y() - m_o2, position.z() - m_o3};
}

std::vector<Jps> RobotCartesian::calcAllIkSolutionForFlangePoseInBaseFrame(const Pose& flangeInBase, const Jps&) const
{
    const Pose last = flangeInBase * flangeInLastJoint().inverse();
    // Linear joints cannot turn anything, so the last joint's frame must keep the base's
    // orientation.
    if (!last.orientation().isApproxIdentity(kLimitTolerance))
        return {};
    return {modelAnglesToJps(*this, linearModelValues(last.position()))};
}

RobotCartesianFourColumnsFourAxis::RobotCartesianFourColumnsFourAxis(const std::string& robotType, double o1,
                                                                     double o2, double o3,
                                                                     const std::vector<double>& minLimits,
                                                                     const std::vector<double>& maxLimits,
                                                                     const Jps& masteringJoints,
                                                                     const std::string& axisFlip)
    : RobotCartesian(robotType, o1, o2, o3, minLimits, maxLimits, masteringJoints, axisFlip, 4)
{
    // The base constructor has already checked four limits and added J1 to J3, so this becomes
    // index 3. Its zero offset puts the axis through the carriage point, and turning J4 never
    // moves the flange position.
    rJoints().emplace_back(OVector3d(), OVector3d(0.0, 0.0, -mastering(3)), OVector3d(0.0, 0.0, axisSign(3)),
                           minLimits[3], maxLimits[3], 0);
    // The flange is J4's frame itself, its z axis pointing up.
    setFlangeInLastJoint(Pose());
}

RobotCartesianFourColumnsFourAxis::~RobotCartesianFourColumnsFourAxis() = default;

std::vector<LinkType> RobotCartesianFourColumnsFourAxis::getLinksType() const
{
    return {LinkType::Base, LinkType::UpperArm, LinkType::Forearm, LinkType::Wrist, LinkType::Wrist};
}

std::vector<Jps> RobotCartesianFourColumnsFourAxis::calcAllIkSolutionForFlangePoseInBaseFrame(const Pose& flangeInBase,
                                                                                             const Jps&) const
{
    const Pose last = flangeInBase * flangeInLastJoint().inverse();
    const OVector3d rpy = last.orientation().toRpy();
    if (std::abs(rpy.x()) > kLimitTolerance || std::abs(rpy.y()) > kLimitTolerance)
        return {};
    Jps v = linearModelValues(last.position());
    // The yaw must come fourth, matching J4's place in the joint list.
    v.push_back(rpy.z());
    return {modelAnglesToJps(*this, v)};
}

} // namespace orvo
