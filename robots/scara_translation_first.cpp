/*
 * Builds the joint table of an arm that is lifted first and then turned about three vertical axes,
 * and inverts it in closed form. The constructor puts signs, mastering and limits into the joints
 * and the flange orientation into the last frame; the solver takes that same orientation off the
 * target before it reads the yaw. The problem then separates: J1 alone sets the height, J2 and J3
 * set x and y, and J4 takes up the turn that is left.
 */
#include "scara_translation_first.h"

#include <stdexcept>

#include "closed_form_solutions.h"
#include "level_target.h"
#include "planar_arm_ik.h"

namespace orvo {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr uint8_t kFourJoints = 4;
constexpr uint8_t kPrismatic = 1;

} // namespace

ScaraFourAxisTranslation1st::ScaraFourAxisTranslation1st(const std::string& robotType, double l1, double l2,
                                                         double h3, double h4, double zTool,
                                                         const std::vector<double>& minLimits,
                                                         const std::vector<double>& maxLimits,
                                                         const Jps& masteringJoints, const std::string& axisFlip,
                                                         const OQuaternion& flangeOrientation)
    : RobotKinematics(robotType, CoupledType::NoCoupling, masteringJoints, AlgoType::Scara, kFourJoints, axisFlip,
                      RangeF(0.0, 0.0), RangeF(0.0, 0.0), {}),
      m_l1(l1), m_l2(l2), m_zTool(zTool)
{
    // Must come before the limits are indexed up to 3; longer vectors pass, and their further
    // values are ignored.
    if (minLimits.size() < kFourJoints || maxLimits.size() < kFourJoints)
        throw std::invalid_argument("A SCARA needs one limit per joint");
    const auto s = [this](size_t i) { return axisSign(i); };
    const auto m = [this](size_t i) { return mastering(i); };
    std::vector<RobotJoint>& joints = rJoints();
    joints.clear();
    joints.reserve(kFourJoints);
    // J1's mastering is a length that lowers its origin: the flange is at zTool - m0 + s0·q1.
    joints.emplace_back(OVector3d(0.0, 0.0, -m(0)), OVector3d(), OVector3d(0.0, 0.0, s(0)), minLimits[0], maxLimits[0],
                        kPrismatic);
    // J3 and J4 step down again by what is added here, which leaves the J4 origin at zTool: with
    // h3 = 0.1, h4 = 0.2 and zTool = 0.5 the three heights are 0.8, 0.7 and 0.5.
    joints.emplace_back(OVector3d(0.0, 0.0, h3 + h4 + zTool), OVector3d(0.0, 0.0, -m(1)), OVector3d(0.0, 0.0, s(1)),
                        minLimits[1], maxLimits[1], 0);
    joints.emplace_back(OVector3d(l1, 0.0, -h3), OVector3d(0.0, 0.0, -m(2)), OVector3d(0.0, 0.0, s(2)), minLimits[2],
                        maxLimits[2], 0);
    joints.emplace_back(OVector3d(l2, 0.0, -h4), OVector3d(0.0, 0.0, -m(3)), OVector3d(0.0, 0.0, s(3)), minLimits[3],
                        maxLimits[3], 0);
    // A half turn about y points the flange's z axis down, then the configured orientation.
    setFlangeInLastJoint(Pose(OQuaternion::fromRpy(0.0, kPi, 0.0) * flangeOrientation));
}

ScaraFourAxisTranslation1st::~ScaraFourAxisTranslation1st() = default;

double ScaraFourAxisTranslation1st::upperArmLength() const
{
    return m_l1;
}

std::vector<LinkType> ScaraFourAxisTranslation1st::getLinksType() const
{
    return {LinkType::Base, LinkType::Base, LinkType::UpperArm, LinkType::Forearm, LinkType::Wrist};
}

std::vector<Jps> ScaraFourAxisTranslation1st::calcAllIkSolutionForFlangePoseInBaseFrame(const Pose& flangeInBase,
                                                                                       const Jps&) const
{
    const Eigen::Isometry3d last = (flangeInBase * flangeInLastJoint().inverse()).toAffineEigen();
    std::vector<Jps> solutions;
    // No joint can tilt the flange, so a tilted target ends here with an empty list.
    if (!isZAxisVertical(last))
        return solutions;
    // The flange differs from the J4 frame by a rotation only, so both share this origin and no
    // offset has to be taken off.
    const OVector3d& p = flangeInBase.position();
    const std::optional<double> height = reachableHeight(p.z() - m_zTool, axisSign(0), mastering(0), joints()[0].softLimit);
    if (!height)
        return solutions;
    const double yaw = yawOf(last);
    const PlanarArmSolutions arm = solvePlanarArm(m_l1, m_l2, p.x(), p.y());
    solutions.reserve(arm.count);
    for (size_t i = 0; i < arm.count; ++i) {
        const PlanarArmAngles& a = arm.angles[i];
        // The turns about the vertical add up, so J4 gets what J2 and J3 leave: yaw 1.0 with
        // angles 0.7 and -0.4 gives 0.7. Both elbows share the one height.
        solutions.push_back(modelAnglesToJps(*this, Jps{*height, a.first, a.elbow, yaw - a.first - a.elbow}));
    }
    // Comes after the conversion, because the limits apply to joint values and not to model
    // angles.
    wrapIntoJointLimitWindow(joints(), solutions);
    return solutions;
}

} // namespace orvo
