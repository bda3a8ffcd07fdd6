/*
 * Builds one arm twice from the same lengths: as joint frames for the forward kinematics and as
 * arguments of a closed-form solver for the inverse. The two must stay in step, and since the
 * solver is given neither mastering nor axis flips, its angles need converting. The inverse strips
 * the flange from the target, takes the solver's candidates, changes their sense and refines them
 * against the joint frames. Those that pass become joint values and are wrapped into the limit
 * windows last.
 */
#include "robot_painting_six_axis.h"

#include <cmath>
#include <stdexcept>

#include "closed_form_solutions.h"
#include "generated_ik/yaik_robot_painting_six_axis.h"
#include "model_angle_refinement.h"

namespace orvo {

namespace {

constexpr uint8_t kSixJoints = 6;
/// The solver's joints 3 to 6 turn in the negative sense about their axes.
constexpr bool kNegatedInSolver[kSixJoints] = {false, false, true, true, true, true};

} // namespace

RobotPaintingSixAxis::RobotPaintingSixAxis(const std::string& robotType, double e1, double e2, double e3, double e4,
                                           double e5, double e6, double e7, double e8,
                                           const std::vector<double>& minLimits, const std::vector<double>& maxLimits,
                                           const Jps& masteringJoints, const std::string& axisFlip,
                                           const RangeF& link3DynamicLimit, const std::vector<double>& dhPassive,
                                           const OQuaternion& flangeOrientation)
    : RobotKinematics(robotType, CoupledType::NoCoupling, masteringJoints, AlgoType::PaintingSixAxis, kSixJoints,
                      axisFlip, link3DynamicLimit, RangeF(0.0, 0.0), dhPassive),
      m_e3(e3)
{
    if (minLimits.size() < kSixJoints || maxLimits.size() < kSixJoints)
        throw std::invalid_argument("RobotPaintingSixAxis needs six joint limits");
    // With e7 = 0.03 and e8 = 0.04, alpha is atan(0.75) ≈ 0.6435, ca is 0.8 and sa is 0.6, so e8 /
    // ca below is 0.05, the hypotenuse of the two lengths.
    const double alpha = std::atan(e7 / e8);
    const double ca = std::cos(alpha);
    const double sa = std::sin(alpha);
    m_solver = std::make_unique<YaikRobotPaintingSixAxis>(e3, -e5, -e8 / ca, e8 - e6, -alpha, -alpha, e1);

    const auto s = [this](size_t i) { return axisSign(i); };
    const auto m = [this](size_t i) { return mastering(i); };
    // At J5 model angle 0 the turns alpha and -alpha cancel: J6's axis is then parallel to J4's,
    // and its origin, written here in J5's tilted frame, lies at (e6, 0, -e7) from J5 along J4's
    // axes.
    const JointFrame frames[kSixJoints] = {
        {{0.0, 0.0, 0.0}, {0.0, 0.0, -m(0)}, {0.0, 0.0, s(0)}},
        {{e2, 0.0, e1}, {0.0, -m(1), 0.0}, {0.0, s(1), 0.0}},
        {{0.0, 0.0, e3}, {0.0, -m(2), 0.0}, {0.0, s(2), 0.0}},
        {{0.0, 0.0, e4}, {-m(3), 0.0, 0.0}, {s(3), 0.0, 0.0}},
        {{e5, 0.0, 0.0}, {-m(4), alpha, 0.0}, {s(4), 0.0, 0.0}},
        // No mastering here: m5 turns the flange about the J6 axis instead.
        {{ca * e6 + sa * e7, 0.0, sa * e6 - ca * e7}, {0.0, -alpha, 0.0}, {s(5), 0.0, 0.0}},
    };
    setRevoluteJoints(frames, kSixJoints, minLimits, maxLimits);
    const OQuaternion flange = OQuaternion::fromEulerAngles(OVector3d(0.0, M_PI_2, -m(5)), 0, 1, 2, true);
    setFlangeInLastJoint(Pose(flange * flangeOrientation));
}

RobotPaintingSixAxis::~RobotPaintingSixAxis() = default;

double RobotPaintingSixAxis::upperArmLength() const
{
    return m_e3;
}

std::vector<LinkType> RobotPaintingSixAxis::getLinksType() const
{
    return {LinkType::Base,  LinkType::Base,  LinkType::UpperArm, LinkType::Forearm,
            LinkType::Wrist, LinkType::Wrist, LinkType::Wrist};
}

std::vector<Jps> RobotPaintingSixAxis::calcAllIkSolutionForFlangePoseInBaseFrame(const Pose& flangeInBase,
                                                                                const Jps&) const
{
    const Eigen::Isometry3d target = flangeInBase.toAffineEigen();
    const Eigen::Isometry3d lastJointPose = target * flangeInLastJoint().toAffineEigen().inverse();
    std::vector<Jps> solutions;
    for (Jps v : m_solver->solveIk(lastJointPose.matrix())) {
        // Model angles: the solver's angles in the joints' own sense. The joint frames carry m0 to m4,
        // which modelAnglesToJps adds; m5 sits in the flange, so J6's angle gives its joint value alone.
        for (size_t i = 0; i < kSixJoints; ++i) {
            if (kNegatedInSolver[i])
                v[i] = -v[i];
        }
        // Offsets the m5 that modelAnglesToJps adds: an angle of -0.5 with m5 = 0.2 becomes -0.7
        // here and -0.5 again in the conversion, before the axis sign.
        v[5] -= mastering(5);
        // Runs after the sign and mastering steps because it compares with this model's frames,
        // not the solver's. A candidate that fails is dropped, so the result can be empty.
        if (refineModelAnglesOntoPose(*this, flangeInLastJoint(), target, v))
            solutions.push_back(modelAnglesToJps(*this, v));
    }
    wrapIntoJointLimitWindow(joints(), solutions);
    return solutions;
}

} // namespace orvo
