#include "robot_kawasaki_bx250l.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <orvo/rigid_body_chain.h>
#include <orvo/tolerances.h>

#include "closed_form_solutions.h"
#include "core/whole_turns.h"
#include "kinematics/jps_to_q.h"
#include "kinematics/to_kinematics_joint.h"
#include "spherical_wrist_ik.h"
#include "verified_solutions.h"

namespace orvo {

namespace {

constexpr uint8_t kSixJoints = 6;

bool isWithinAsinAcos(double value)
{
    // Also false for NaN, the result of a zero divisor.
    return std::abs(value) < kAsinAcosLimit;
}

} // namespace

RobotKawasakiBX250L::RobotKawasakiBX250L(const std::string& robotType, CoupledType coupledType, double d0, double d1,
                                         double d2, double d3, double d4, double d5, double d6, double d7, double d8,
                                         const std::vector<double>& minLimits, const std::vector<double>& maxLimits,
                                         const Jps& masteringJoints, const std::string& axisFlip,
                                         const RangeF& link3DynamicLimit, const OQuaternion& flangeOrientation)
    : RobotKinematics(robotType, coupledType, masteringJoints, AlgoType::KawasakiBX250L, kSixJoints, axisFlip,
                      link3DynamicLimit, RangeF(0.0, 0.0), {}),
      m_d0(d0), m_d1(d1), m_d2(d2), m_d3(d3), m_d4(d4), m_d5(d5), m_d6(d6)
{
    if (minLimits.size() < kSixJoints || maxLimits.size() < kSixJoints)
        throw std::invalid_argument("RobotKawasakiBX250L needs six joint limits");
    setJ2PassiveLinkageLinksCount(2);

    // s·q = v + m for every joint, as in the spherical-wrist arms.
    const auto s = [this](size_t i) { return axisSign(i); };
    const auto m = [this](size_t i) { return mastering(i); };
    const JointFrame frames[kSixJoints] = {
        {{0.0, 0.0, 0.0}, {0.0, 0.0, -m(0)}, {0.0, 0.0, s(0)}},
        {{d1, 0.0, d0}, {0.0, -m(1), 0.0}, {0.0, s(1), 0.0}},
        {{d4, 0.0, d3}, {0.0, -m(2), 0.0}, {0.0, s(2), 0.0}},
        {{0.0, 0.0, 0.0}, {-m(3), 0.0, 0.0}, {s(3), 0.0, 0.0}},
        {{d5, 0.0, 0.0}, {0.0, -m(4), 0.0}, {0.0, s(4), 0.0}},
        {{d6, 0.0, 0.0}, {-m(5), 0.0, 0.0}, {s(5), 0.0, 0.0}},
    };
    setRevoluteJoints(frames, kSixJoints, minLimits, maxLimits);

    // The rear passive joint stays parallel to the upper arm, so it carries J2's mastering rotation. The
    // elbow pivot turns back by J2's model angle s1·q1 − m1: its joint value is −q1 and the constant m1
    // sits in its origin, so that the forearm's frame keeps the J1 frame's orientation for any J2.
    m_j2PassiveJoint0 = RobotJoint(OVector3d(-d7, 0.0, d0 + d8), OVector3d(0.0, -m(1), 0.0), OVector3d(0.0, s(1), 0.0),
                                   minLimits[1], maxLimits[1], 0);
    m_j2PassiveJoint1 = RobotJoint(OVector3d(0.0, 0.0, d2), OVector3d(0.0, m(1), 0.0), OVector3d(0.0, s(1), 0.0),
                                   minLimits[1], maxLimits[1], 0);

    // A quarter turn about y points the flange's z axis along J6, then the configured orientation.
    setFlangeInLastJoint(Pose(OQuaternion::fromRpy(0.0, M_PI_2, 0.0) * flangeOrientation));
}

RobotKawasakiBX250L::~RobotKawasakiBX250L() = default;

double RobotKawasakiBX250L::upperArmLength() const
{
    return m_d3 + m_d2;
}

Pose RobotKawasakiBX250L::calcFlangeFk(const Jps& q) const
{
    const std::vector<RobotJoint>& j = joints();
    Pose t = basePoseInRobotFrame();
    t *= j[0].calcTransform(q[0]);
    t *= j[1].calcTransform(q[1]);
    t *= m_j2PassiveJoint1.calcTransform(-q[1]);
    for (size_t i = 2; i < kSixJoints; ++i)
        t *= j[i].calcTransform(q[i]);
    t *= flangeInLastJoint();
    return t;
}

std::vector<Pose> RobotKawasakiBX250L::calcTransformOfJoints(const Jps& q) const
{
    const std::vector<RobotJoint>& j = joints();
    std::vector<Pose> frames;
    frames.reserve(kSixJoints + 2);
    Pose t = basePoseInRobotFrame();
    t *= j[0].calcTransform(q[0]);
    frames.push_back(t);
    t *= j[1].calcTransform(q[1]);
    frames.push_back(t);
    t *= m_j2PassiveJoint1.calcTransform(-q[1]);
    const Pose elbow = t;
    for (size_t i = 2; i < kSixJoints; ++i) {
        t *= j[i].calcTransform(q[i]);
        frames.push_back(t);
    }
    Pose rear = frames[0];
    rear *= m_j2PassiveJoint0.calcTransform(q[1]);
    frames.push_back(rear);
    frames.push_back(elbow);
    return frames;
}

std::vector<LinkType> RobotKawasakiBX250L::getLinksType() const
{
    return {LinkType::Base,    LinkType::Base,  LinkType::UpperArm, LinkType::Forearm, LinkType::Forearm,
            LinkType::Wrist,   LinkType::Wrist, LinkType::UpperArm, LinkType::UpperArm};
}

std::array<uint8_t, RobotKinematics::kJointLocationTypeCount> RobotKawasakiBX250L::jointPoseIndexes() const
{
    return {0, 1, 7, 3, 4};
}

kinematics::RigidBodyChain RobotKawasakiBX250L::createRigidBodyChain() const
{
    kinematics::RigidBodyChain chain;
    chain.addRigidBody(kinematics::Joint(-1, kinematics::JointType::Fixed, kinematics::NoAxis,
                                         basePoseInRobotFrame().toAffineEigen(), false),
                       "link_0");
    // Chain coordinate k of body link_(k + 1); the elbow pivot follows J2 as coordinate 2.
    int q = 0;
    const auto add = [&chain, &q](const RobotJoint& joint, bool bounded) {
        const std::string name = "link_" + std::to_string(q + 1);
        const kinematics::Joint chainJoint = kinematics::toKinematicsJoint(joint, q++);
        if (bounded)
            chain.addRigidBody(chainJoint, name, joint.softLimit.lower, joint.softLimit.upper);
        else
            chain.addRigidBody(chainJoint, name);
    };
    add(joints()[0], true);
    add(joints()[1], true);
    add(m_j2PassiveJoint1, false);
    for (size_t i = 2; i < kSixJoints; ++i)
        add(joints()[i], true);
    chain.addFrame(kinematics::RigidBodyFrame("flange_frame", chain.getNumBodies() - 1,
                                              flangeInLastJoint().toAffineEigen(), -1));
    return chain;
}

kinematics::internal::JpsToQ RobotKawasakiBX250L::calcJpsToQ() const
{
    kinematics::internal::JpsToQ map(kSixJoints + 1, kSixJoints);
    map.jpsScale = {1.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    map.terms.push_back({2, 1, -1.0});
    for (int32_t i = 2; i < kSixJoints; ++i)
        map.terms.push_back({i + 1, i, 1.0});
    return map;
}

std::vector<Jps> RobotKawasakiBX250L::calcAllIkSolutionForFlangePoseInBaseFrame(const Pose& flangeInBase,
                                                                                const Jps&) const
{
    const Eigen::Isometry3d t = (flangeInBase * flangeInLastJoint().inverse()).toAffineEigen();
    const Eigen::Vector3d c = t.translation() - m_d6 * t.linear().col(0);
    std::vector<Jps> solutions;
    // On the J1 axis every J1 angle reaches the wrist centre: no isolated solution.
    if (std::abs(c.y()) < kSingularityTolerance && std::abs(c.x()) < kSingularityTolerance)
        return solutions;
    solutions.reserve(8);
    calcIkWithQ1(t, c, std::atan2(c.y(), c.x()), solutions);
    calcIkWithQ1(t, c, std::atan2(-c.y(), -c.x()), solutions);

    // The joint values carry no coupling terms: J3 is absolute by mechanism and the forward kinematics
    // reads it so.
    for (Jps& v : solutions) {
        for (uint8_t i = 0; i < kSixJoints; ++i)
            v[i] = axisSign(i) * (v[i] + mastering(i));
    }
    wrapIntoJointLimitWindow(joints(), solutions);
    keepVerifiedSolutions(*this, flangeInBase, solutions);
    return solutions;
}

void RobotKawasakiBX250L::calcIkWithQ1(const Eigen::Isometry3d& t, const Eigen::Vector3d& c, double q1,
                                       std::vector<Jps>& solutions) const
{
    // The wrist centre in the arm plane of q1: its signed distance from the J1 axis along the arm's
    // direction, which is defined for every q1 (dividing c_y by sin q1 is not), and its height. (−h, v)
    // is the wrist centre relative to the point (d1 + d4, d0 + d3).
    const double radial = std::cos(q1) * c.x() + std::sin(q1) * c.y();
    const double h = m_d1 + m_d4 - radial;
    const double v = c.z() - m_d0 - m_d3;

    // With the upper arm at angle q2 from the vertical and the forearm at q3 from the horizontal,
    // (−h, v) = d2·(sin q2, cos q2) + d5·(cos q3, −sin q3). Eliminating q2 leaves
    // h·cos q3 + v·sin q3 = K = (d2² − d5² − h² − v²)/(2·d5), so q3 = atan2(v, h) ± acos(K/√(h² + v²)).
    const double o = h * h + v * v;
    const double k = (m_d2 * m_d2 - m_d5 * m_d5 - o) / (2.0 * m_d5);
    const double ratio = k / std::sqrt(o);
    if (!isWithinAsinAcos(ratio))
        return;
    const double base = std::atan2(v, h);
    const double turn = std::acos(std::clamp(ratio, -1.0, 1.0));
    // The branch order of the closed form this replaces: the + branch first above the level of J3, the −
    // branch first below it.
    const double first = v < 0.0 ? base - turn : base + turn;
    const double second = v < 0.0 ? base + turn : base - turn;
    for (double q3 : {first, second}) {
        const double q2 = std::atan2(-m_d5 * std::cos(q3) - h, m_d5 * std::sin(q3) + v);
        calcIkForWrist(t, q1, q2, q3, solutions);
    }
}

void RobotKawasakiBX250L::calcIkForWrist(const Eigen::Isometry3d& t, double q1, double q2, double q3,
                                         std::vector<Jps>& solutions)
{
    // The wrist rotation M = (Rz(q1)·Ry(q3))ᵀ·R = Rx(q4)·Ry(q5)·Rx(q6): the forearm's orientation
    // depends on q1 and q3 only.
    const Eigen::Matrix3d& r = t.linear();
    const double c1 = std::cos(q1), s1 = std::sin(q1);
    const double c3 = std::cos(q3), s3 = std::sin(q3);
    const double u = c1 * c3 * r(0, 0) - s3 * r(2, 0) + s1 * c3 * r(1, 0);
    if (!isWithinAsinAcos(u))
        return;
    // M's first column is (cos q5, sin q4·sin q5, −cos q4·sin q5). Near 0 and π acos of the cosine keeps
    // only the square root of its accuracy and the quotients below would reject both wrist signs; J5
    // from atan2 of its sine and cosine is exact there.
    const double m10 = c1 * r(1, 0) - s1 * r(0, 0);
    const double m20 = c1 * s3 * r(0, 0) + s1 * s3 * r(1, 0) + c3 * r(2, 0);
    const double a = std::abs(u) < 0.9 ? std::acos(u) : std::atan2(std::sqrt(m10 * m10 + m20 * m20), u);
    if (a < kWristSnapMargin) {
        // J4 and J6 on one line: M = Rx(q4 + q6); the whole turn goes into J6. Beside it the quotients
        // below still hold, and the verification refines what their eps / sin q5 leaves.
        solutions.push_back(Jps{q1, q2, q3, 0.0, 0.0, std::atan2(s1 * r(0, 2) - c1 * r(1, 2), c1 * r(1, 1) - s1 * r(0, 1))});
        return;
    }
    for (double q5 : {a, -a}) {
        const double s5 = std::sin(q5);
        const double y4 = m10 / s5;
        const double x4 = -m20 / s5;
        const double x6 = (s1 * c3 * r(1, 2) + c1 * c3 * r(0, 2) - s3 * r(2, 2)) / s5;
        const double y6 = (s1 * c3 * r(1, 1) + c1 * c3 * r(0, 1) - s3 * r(2, 1)) / s5;
        if (isWithinAsinAcos(y4) && isWithinAsinAcos(x4) && isWithinAsinAcos(y6) && isWithinAsinAcos(x6))
            solutions.push_back(Jps{q1, q2, q3, std::atan2(y4, x4), q5, std::atan2(y6, x6)});
    }
}

void RobotKawasakiBX250L::reviseIkSolution(const Jps& reference, std::vector<Jps>& solutions,
                                           std::vector<SolsExceedLimit>* exceeded) const
{
    // The split comes first so that the limit test of the base sees the values that are returned.
    for (Jps& solution : solutions)
        splitAtWristSingularity(reference, solution);
    RobotKinematics::reviseIkSolution(reference, solutions, exceeded);
}

void RobotKawasakiBX250L::splitAtWristSingularity(const Jps& reference, Jps& solution) const
{
    if (solution.count() < kSixJoints || reference.count() < kSixJoints)
        return;
    // Judged on model angles, since the joint values carry mastering and flips.
    const auto modelAngle = [this](const Jps& q, size_t i) { return axisSign(i) * q[i] - mastering(i); };
    // Only a wrist singular to within rounding: beside it J4 + J6 is not the whole wrist rotation, and
    // sharing it out would move the pose by J5 times the shift.
    if (!(std::abs(std::remainder(modelAngle(solution, 4), kWholeTurn)) <= kWristSnapMargin))
        return;
    const double v4 = modelAngle(solution, 3);
    const double v6 = modelAngle(solution, 5);
    // The reference is taken inside the soft limits, where the revision puts the result anyway: around
    // a huge reference the shared-out values would carry rounding errors of its size.
    Jps inside = reference;
    for (size_t i : {size_t(3), size_t(5)}) {
        const RangeF& limit = joints()[i].softLimit;
        inside[i] = reference[i] > limit.upper ? limit.upper : (reference[i] < limit.lower ? limit.lower : reference[i]);
    }
    const double r4 = modelAngle(inside, 3);
    const double r6 = modelAngle(inside, 5);
    for (double value : {v4, v6, r4, r6}) {
        if (!std::isfinite(value) || std::abs(value) > kMaxTurnableValue)
            return;
    }
    // At J5 = 0 the wrist turns by v4 + v6; that sum, taken at the turn nearest the reference's, is shared
    // so that J4 and J6 move equally far from the reference.
    double sum = v4 + v6;
    sum += kWholeTurn * std::round((r4 + r6 - sum) / kWholeTurn);
    solution[3] = axisSign(3) * (0.5 * (r4 - r6 + sum) + mastering(3));
    solution[5] = axisSign(5) * (0.5 * (r6 - r4 + sum) + mastering(5));
}

} // namespace orvo
