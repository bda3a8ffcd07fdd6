#include "robot_ur_like.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <orvo/tolerances.h>

#include "closed_form_solutions.h"
#include "verified_solutions.h"

namespace orvo {

namespace {

constexpr uint8_t kSixJoints = 6;
/// Magnitude below which the wrist terms of J6 are rounding noise of unit-length rotation entries.
constexpr double kDegenerateWristTerms = 1e-12;

bool isWithinAsinAcos(double value)
{
    // Also false for NaN, the result of a zero divisor.
    return std::abs(value) < kAsinAcosLimit;
}

} // namespace

RobotUrLike::RobotUrLike(const std::string& robotType, CoupledType coupledType, double d1, double a2, double a3,
                         double d4, double d5, double d6, double shoulderOffset, double elbowOffset,
                         const std::vector<double>& minLimits, const std::vector<double>& maxLimits,
                         const Jps& masteringJoints, const std::string& axisFlip, const OQuaternion& flangeOrientation)
    : RobotKinematics(robotType, coupledType, masteringJoints, AlgoType::UrLike, kSixJoints, axisFlip, RangeF(0.0, 0.0),
                      RangeF(0.0, 0.0), {}),
      m_d1(d1), m_a2(a2), m_a3(a3), m_d4(d4), m_d5(d5), m_d6(d6)
{
    if (minLimits.size() < kSixJoints || maxLimits.size() < kSixJoints)
        throw std::invalid_argument("RobotUrLike needs six joint limits");

    // s·q = v + m: each frame carries minus its mastering value about its own axis and the axis its sign.
    // The y offsets of J2 to J4 add up to -d4 whatever the shoulder and elbow offsets, since the three
    // axes are parallel to y.
    const auto s = [this](size_t i) { return axisSign(i); };
    const auto m = [this](size_t i) { return mastering(i); };
    const double sh = shoulderOffset;
    const double el = elbowOffset;
    const JointFrame frames[kSixJoints] = {
        {{0.0, 0.0, d1}, {0.0, 0.0, -m(0)}, {0.0, 0.0, s(0)}},
        {{0.0, -sh, 0.0}, {0.0, -m(1), 0.0}, {0.0, s(1), 0.0}},
        {{0.0, el, a2}, {0.0, -m(2), 0.0}, {0.0, s(2), 0.0}},
        {{0.0, sh - d4 - el, a3}, {0.0, -m(3), 0.0}, {0.0, s(3), 0.0}},
        {{0.0, 0.0, d5}, {0.0, 0.0, -m(4)}, {0.0, 0.0, s(4)}},
        {{0.0, -d6, 0.0}, {0.0, -m(5), 0.0}, {0.0, s(5), 0.0}},
    };
    setRevoluteJoints(frames, kSixJoints, minLimits, maxLimits);

    // A quarter turn about x points the flange's z axis along J6 (the J6 frame's y), then the
    // configured orientation.
    m_nominalFlangeInJ6 = Pose(OQuaternion::fromAngleAxis(M_PI_2, OVector3d(1.0, 0.0, 0.0)) * flangeOrientation);
    setFlangeInLastJoint(m_nominalFlangeInJ6);
}

RobotUrLike::~RobotUrLike() = default;

double RobotUrLike::upperArmLength() const
{
    return m_a2;
}

std::vector<LinkType> RobotUrLike::getLinksType() const
{
    return {LinkType::Base, LinkType::Base, LinkType::UpperArm, LinkType::Forearm,
            LinkType::Wrist, LinkType::Wrist, LinkType::Wrist};
}

std::vector<Jps> RobotUrLike::calcAllIkSolutionForFlangePoseInBaseFrame(const Pose& flangeInBase, const Jps& reference) const
{
    std::vector<Jps> solutions = calcNominalIkSolutions(flangeInBase, reference);
    keepVerifiedSolutions(*this, flangeInBase, solutions);
    return solutions;
}

std::vector<Jps> RobotUrLike::calcNominalIkSolutions(const Pose& flangeInBase, const Jps& reference) const
{
    const Eigen::Isometry3d t = (flangeInBase * m_nominalFlangeInJ6.inverse()).toAffineEigen();
    const Eigen::Matrix3d& r = t.linear();
    const Eigen::Vector3d p = t.translation();
    std::vector<Jps> solutions;

    // The J5 frame lies d6 along the J6 frame's y axis; its horizontal position (X, -Y) must lie at
    // least d4 from the J1 axis, where J1 turns the lateral offset d4 tangent to that circle.
    const double x = p.x() + m_d6 * r(0, 1);
    const double y = -(p.y() + m_d6 * r(1, 1));
    const double h = m_d4 / std::sqrt(x * x + y * y);
    if (!isWithinAsinAcos(h))
        return solutions;
    const double phi = std::atan2(y, x);
    double q1a = -phi;
    double q1b = M_PI - phi;
    if (std::abs(h) >= kSingularityTolerance) {
        const double w = std::asin(std::clamp(h, -1.0, 1.0));
        q1a = w - phi;
        q1b = M_PI - w - phi;
    }
    const double referenceQ6 = reference.count() >= kSixJoints ? axisSign(5) * decoupleJps(reference)[5] - mastering(5) : 0.0;
    solutions.reserve(8);
    calcWristQ5Q6(t, q1a, std::isfinite(referenceQ6) ? referenceQ6 : 0.0, solutions);
    calcWristQ5Q6(t, q1b, std::isfinite(referenceQ6) ? referenceQ6 : 0.0, solutions);

    for (Jps& solution : solutions)
        solution = modelAnglesToJps(*this, solution);
    wrapIntoJointLimitWindow(joints(), solutions);
    return solutions;
}

void RobotUrLike::calcWristQ5Q6(const Eigen::Isometry3d& t, double q1, double referenceQ6, std::vector<Jps>& solutions) const
{
    const Eigen::Matrix3d& r = t.linear();
    const Eigen::Vector3d p = t.translation();
    const double sq1 = std::sin(q1);
    const double cq1 = std::cos(q1);
    const double c5 = (sq1 * p.x() - cq1 * p.y() - m_d4) / m_d6;
    if (!isWithinAsinAcos(c5))
        return;
    // The J1 plane's normal (sin q1, -cos q1, 0) seen in the J6 frame has cos q5 as its y part and
    // sin q5 times (sin q6, cos q6), up to sign, as its z and x parts: |sin q5| is their length.
    // atan2 of it keeps J5's digits near 0 and π, where acos(c5) loses half of them.
    const double m = cq1 * r(1, 2) - sq1 * r(0, 2);
    const double n = cq1 * r(1, 0) - sq1 * r(0, 0);
    const double q5 = std::atan2(std::hypot(m, n), std::clamp(c5, -1.0, 1.0));
    for (double candidate : {q5, -q5}) {
        // Multiplied by sin q5 rather than divided: only its sign matters to atan2. Where both terms are
        // rounding noise J6 lies along J2 to J4 and only the sum of J4 and J6 is fixed: J6 is then put at
        // 0 and J4 takes the rest. Near there J6 is known only to rounding over sin q5, so the
        // reference's angle is offered too, where the reference itself may lie; the FK check keeps
        // either only where it reaches the pose.
        const double s5 = std::sin(candidate);
        const double terms = std::hypot(m, n);
        calcArmAngles(t, q1, candidate, terms < kDegenerateWristTerms ? 0.0 : std::atan2(m * s5, n * s5), solutions);
        if (terms < kSingularityTolerance)
            calcArmAngles(t, q1, candidate, referenceQ6, solutions);
    }
}

void RobotUrLike::calcArmAngles(const Eigen::Isometry3d& t, double q1, double q5, double q6,
                                std::vector<Jps>& solutions) const
{
    const Eigen::Matrix3d& r = t.linear();
    const Eigen::Vector3d p = t.translation();
    const double sq1 = std::sin(q1);
    const double cq1 = std::cos(q1);
    const double sq6 = std::sin(q6);
    const double cq6 = std::cos(q6);

    // J4's position in the arm plane: horizontal distance from the J1 axis and height above J2.
    const double h = (sq1 * r(1, 0) + cq1 * r(0, 0)) * m_d5 * sq6 + (cq1 * r(0, 1) + sq1 * r(1, 1)) * m_d6 -
                     (cq1 * r(0, 2) + sq1 * r(1, 2)) * m_d5 * cq6 + cq1 * p.x() + sq1 * p.y();
    const double z = m_d5 * r(2, 0) * sq6 + m_d6 * r(2, 1) - m_d5 * r(2, 2) * cq6 + p.z() - m_d1;

    // Law of cosines of the two links a2 and a3.
    const double c3 = (z * z + h * h - m_a2 * m_a2 - m_a3 * m_a3) / (2.0 * m_a2 * m_a3);
    if (!isWithinAsinAcos(c3))
        return;
    const double q3 = std::acos(std::clamp(c3, -1.0, 1.0));
    const double sum = std::atan2(std::sin(q5) * r(2, 1) - std::cos(q5) * (r(2, 0) * cq6 + r(2, 2) * sq6),
                                  cq6 * r(2, 2) - sq6 * r(2, 0));
    for (double candidate : {q3, -q3}) {
        const double k1 = m_a3 * c3 + m_a2;
        const double k2 = m_a3 * std::sin(candidate);
        const double q2 = std::atan2(k1 * h - k2 * z, k1 * z + k2 * h);
        solutions.push_back(Jps{q1, q2, candidate, sum - q2 - candidate, q5, q6});
    }
}

} // namespace orvo
