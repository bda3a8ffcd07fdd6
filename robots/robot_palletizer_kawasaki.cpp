#include "robot_palletizer_kawasaki.h"

#include "chain_coordinates.h"
#include "closed_form_solutions.h"
#include "palletizer_ik.h"

namespace orvo {

namespace {

constexpr double kPi = 3.141592653589793;

} // namespace

RobotPalletizer_KAWASAKI::RobotPalletizer_KAWASAKI(const std::string& robotType, CoupledType coupledType, double d0,
                                                   double d1, double d2, double d3, double d4, double d5, double d6,
                                                   const std::vector<double>& minLimits,
                                                   const std::vector<double>& maxLimits, const Jps& masteringJoints,
                                                   const std::string& axisFlip, const RangeF& link3DynamicLimit,
                                                   const std::vector<double>& dhPassive,
                                                   const OQuaternion& flangeOrientation)
    : AbstractRobotPalletizer(robotType, coupledType, d0, d1, d3, d4, d5, d6, minLimits, maxLimits, masteringJoints,
                              axisFlip, AlgoType::PalletizerKawasaki, link3DynamicLimit, dhPassive, flangeOrientation),
      m_upperLinkLength(d2)
{
    // J2 at value q turns by its model angle s1·q - m1. P1 takes the same value about the opposite axis,
    // turning by -s1·q, and its origin adds m1: together they undo the whole model angle, so the segment
    // after P1 keeps the base's pitch whatever the mastering. P2 does the same for J3.
    m_jointP1 = RobotJoint(OVector3d(0.0, 0.0, d2), OVector3d(0.0, mastering(1), 0.0),
                           OVector3d(0.0, -axisSign(1), 0.0), -kPi, kPi, 0);
    m_jointP2 = RobotJoint(OVector3d(d4, 0.0, 0.0), OVector3d(0.0, mastering(2), 0.0),
                           OVector3d(0.0, -axisSign(2), 0.0), -kPi, kPi, 0);
}

RobotPalletizer_KAWASAKI::~RobotPalletizer_KAWASAKI() = default;

double RobotPalletizer_KAWASAKI::upperArmLength() const
{
    return m_upperLinkLength;
}

std::vector<RobotJoint> RobotPalletizer_KAWASAKI::chainJoints() const
{
    const std::vector<RobotJoint>& j = joints();
    return {j[0], j[1], m_jointP1, j[2], m_jointP2, j[3]};
}

Pose RobotPalletizer_KAWASAKI::calcFlangeFk(const Jps& q) const
{
    const std::vector<RobotJoint>& j = joints();
    Pose t = basePoseInRobotFrame();
    t *= j[0].calcTransform(q[0]);
    t *= j[1].calcTransform(q[1]);
    t *= m_jointP1.calcTransform(q[1]);
    t *= j[2].calcTransform(q[2]);
    t *= m_jointP2.calcTransform(q[2]);
    t *= j[3].calcTransform(q[3]);
    return t * flangeInLastJoint();
}

std::vector<Pose> RobotPalletizer_KAWASAKI::calcTransformOfJoints(const Jps& q) const
{
    const std::vector<RobotJoint>& j = joints();
    std::vector<Pose> frames;
    frames.reserve(5 + size_t(passiveLinkCount()));
    Pose t = basePoseInRobotFrame();
    t *= j[0].calcTransform(q[0]);
    frames.push_back(t);
    t *= j[1].calcTransform(q[1]);
    frames.push_back(t);
    t *= m_jointP1.calcTransform(q[1]);
    t *= j[2].calcTransform(q[2]);
    frames.push_back(t);
    t *= m_jointP2.calcTransform(q[2]);
    frames.push_back(t);
    t *= j[3].calcTransform(q[3]);
    frames.push_back(t);
    if (hasJ3PassiveLinkage())
        appendTransformOfJ3Plinks(q, frames, false);
    if (hasJ2PassiveLinkage())
        appendTransformOfJ2Plinks(q, frames, false);
    return frames;
}

size_t RobotPalletizer_KAWASAKI::linkCount() const
{
    return size_t(passiveLinkCount()) + 6;
}

std::vector<Jps> RobotPalletizer_KAWASAKI::calcAllIkSolutionForFlangePoseInBaseFrame(const Pose& flangeInBase,
                                                                                    const Jps&) const
{
    // The arm is the palletizer's with the upper arm d2 and the forearm d4 from a J2 raised by the fixed
    // segment d3: the wrist point lies at d2·(sin v2, cos v2) + d4·(cos l, -sin l) from it, l being the
    // forearm's angle against the base. With l = q2 + q3 the palletizer's solver gives (v2, l).
    const PalletizerLengths& p = lengths();
    const PalletizerLengths arm{p.p0 + p.p2, p.p1, m_upperLinkLength, p.p3, p.p4, p.p5};
    const Eigen::Isometry3d wrist = (flangeInBase * flangeInLastJoint().inverse()).toAffineEigen();
    const PalletizerArmSolutions solutions = solvePalletizerArm(arm, wrist);
    std::vector<Jps> result;
    result.reserve(solutions.count);
    for (size_t i = 0; i < solutions.count; ++i) {
        const PalletizerArmAngles& a = solutions.angles[i];
        // With the wrist point on J2 every forearm angle reaches it; the forearm is taken level.
        const double forearm = a.folded ? 0.0 : a.q2 + a.q3;
        const double upper = a.folded ? -a.q3 : a.q2;
        const Jps v{a.q1, upper, forearm, a.yaw - a.q1};
        // s·q = v + m on every joint; the passive joints make J3 absolute, so no coupling terms enter.
        Jps q(4);
        for (size_t k = 0; k < 4; ++k)
            q[k] = axisSign(k) * (v[k] + mastering(k));
        result.push_back(q);
    }
    wrapIntoJointLimitWindow(joints(), result);
    return result;
}

kinematics::internal::JpsToQ RobotPalletizer_KAWASAKI::calcJpsToQ() const
{
    Eigen::MatrixXd c = Eigen::MatrixXd::Zero(6, 4);
    c(0, 0) = 1.0;
    c(1, 1) = 1.0;
    c(2, 1) = 1.0;
    c(3, 2) = 1.0;
    c(4, 2) = 1.0;
    c(5, 3) = 1.0;
    return jpsToQFromMatrix(c);
}

} // namespace orvo
