#include "robot_arx.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <orvo/tolerances.h>

#include "closed_form_solutions.h"
#include "verified_solutions.h"

namespace orvo {

namespace {

constexpr uint8_t kSixJoints = 6;
constexpr size_t kGeometryCount = 10;
/// Magnitude below which the wrist terms of J6 are rounding noise of unit-length rotation entries.
constexpr double kDegenerateWristTerms = 1e-12;

/// The DH chain's flange in its last joint frame: x along that frame's z, y along its −x, z along its −y.
const OQuaternion kDhFlangeRotation(0.5, 0.5, -0.5, 0.5);

bool isWithinAsinAcos(double value)
{
    // Also false for NaN, the result of a zero divisor.
    return std::abs(value) < kAsinAcosLimit;
}

} // namespace

RobotARX::RobotARX(const std::string& robotType, CoupledType coupledType, const std::vector<double>& geometry,
                   const std::vector<DhRow>& dhRows, const std::vector<double>& minLimits,
                   const std::vector<double>& maxLimits, const Jps& masteringJoints, const std::string& axisFlip)
    : RobotKinematics(robotType, coupledType, masteringJoints, AlgoType::Arx, kSixJoints, axisFlip, RangeF(0.0, 0.0),
                      RangeF(0.0, 0.0), {}),
      m_geometry(geometry)
{
    if (geometry.size() < kGeometryCount)
        throw std::invalid_argument("RobotARX needs ten geometry values");
    if (minLimits.size() < kSixJoints || maxLimits.size() < kSixJoints)
        throw std::invalid_argument("RobotARX needs six joint limits");

    const auto s = [this](size_t i) { return axisSign(i); };
    const auto m = [this](size_t i) { return mastering(i); };
    const std::vector<double>& g = geometry;
    // J3's half turn about x reverses the sense of its mastering and of its axis; the closed form
    // accounts for both (see calcAllIkSolutionForFlangePoseInBaseFrame).
    const JointFrame frames[kSixJoints] = {
        {{0.0, 0.0, g[0]}, {0.0, 0.0, -m(0)}, {0.0, 0.0, s(0)}},
        {{g[1], 0.0, g[2]}, {0.0, -m(1), 0.0}, {0.0, s(1), 0.0}},
        {{-g[3], 0.0, 0.0}, {M_PI, -m(2), 0.0}, {0.0, s(2), 0.0}},
        {{g[4], 0.0, -g[5]}, {0.0, -m(3), 0.0}, {0.0, s(3), 0.0}},
        {{g[6], g[7], -g[8]}, {0.0, 0.0, -m(4)}, {0.0, 0.0, s(4)}},
        {{g[9], 0.0, g[8]}, {-M_PI - m(5), 0.0, 0.0}, {s(5), 0.0, 0.0}},
    };
    setRevoluteJoints(frames, kSixJoints, minLimits, maxLimits);

    if (dhRows.size() == kSixJoints) {
        m_dhJoints.reserve(kSixJoints);
        for (size_t i = 0; i < kSixJoints; ++i) {
            const DhRow& row = dhRows[i];
            // Modified DH: Tx(a)·Rx(alpha)·Tz(d)·Rz(theta).
            const Pose origin = Pose(OVector3d(row.a, 0.0, 0.0), OQuaternion::fromAngleAxis(row.alpha, OVector3d(1, 0, 0))) *
                                Pose(OVector3d(0.0, 0.0, row.d), OQuaternion::fromAngleAxis(row.theta, OVector3d(0, 0, 1)));
            m_dhJoints.emplace_back(origin, OVector3d(0.0, 0.0, 1.0), minLimits[i], maxLimits[i], 0);
        }
    }
}

RobotARX::~RobotARX() = default;

double RobotARX::upperArmLength() const
{
    return m_geometry[3];
}

Pose RobotARX::calcDhFlangeFk(const Jps& q) const
{
    const Jps d = decoupleJps(q);
    Pose f = basePoseInRobotFrame();
    for (size_t i = 0; i < kSixJoints; ++i)
        f *= m_dhJoints[i].calcTransform(i == 1 || i == 4 ? -d[i] : d[i]);
    f *= Pose(kDhFlangeRotation);
    return f;
}

bool RobotARX::agreesWithDhRows() const
{
    if (m_dhJoints.empty())
        return true;
    // Joint vectors that move every joint, with both signs and beyond a quarter turn.
    const Jps probes[] = {
        Jps(6),
        Jps{0.3, -0.5, 0.7, -0.9, 1.1, -1.3},
        Jps{-2.1, 1.7, -0.4, 2.6, -1.9, 0.8},
        Jps{1.2, 0.9, 2.2, -0.6, 0.35, 3.0},
    };
    for (const Jps& q : probes) {
        if (!(poseDistance(calcFlangeFk(q), calcDhFlangeFk(q)) <= kIkSolutionTolerance))
            return false;
    }
    return true;
}

std::vector<Jps> RobotARX::calcAllIkSolutionForFlangePoseInBaseFrame(const Pose& flangeInBase, const Jps& reference) const
{
    const std::vector<double>& g = m_geometry;
    const Eigen::Isometry3d t = (flangeInBase * Pose(kDhFlangeRotation).inverse()).toAffineEigen();
    const Eigen::Matrix3d& r = t.linear();
    const Eigen::Vector3d p = t.translation();
    std::vector<Jps> solutions;

    // The wrist point, g9 back along the target's z axis, must lie at least g7 (the lateral wrist
    // offset) from the J1 axis.
    const double wx = p.x() - g[9] * r(0, 2);
    const double wy = g[9] * r(1, 2) - p.y();
    const double f = std::sqrt(wx * wx + wy * wy);
    if (f < kSingularityTolerance)
        return solutions;
    const double l = g[7] / f;
    if (!isWithinAsinAcos(l))
        return solutions;
    const double alpha = std::asin(std::clamp(l, -1.0, 1.0));
    const double beta = std::atan2(wy, wx);
    // Where J6 lies parallel to J2 to J4 only the sum of the four angles is fixed; J6 then keeps the
    // reference's model angle, so a reference that solves the target is among the solutions.
    const double referenceB =
        reference.count() >= kSixJoints ? axisSign(5) * decoupleJps(reference)[5] - mastering(5) : 0.0;
    solutions.reserve(8);
    calcIkWithQ1(t, alpha - beta, std::isfinite(referenceB) ? referenceB : 0.0, solutions);
    calcIkWithQ1(t, M_PI - alpha - beta, std::isfinite(referenceB) ? referenceB : 0.0, solutions);

    // The closed form measures J3 against the frame before J3's half turn about x, which reverses its
    // sense: the joint's own rotation is s2·q3 + m2 = −(v3 + π), so s2·q3 = v3 + π − m2.
    for (Jps& v : solutions) {
        Jps q = modelAnglesToJps(*this, v);
        q[2] = axisSign(2) * (v[2] + M_PI - mastering(2));
        v = q;
    }
    wrapIntoJointLimitWindow(joints(), solutions);
    keepVerifiedSolutions(*this, flangeInBase, solutions);
    return solutions;
}

void RobotARX::calcIkWithQ1(const Eigen::Isometry3d& t, double q1, double referenceB, std::vector<Jps>& solutions) const
{
    const Eigen::Matrix3d& r = t.linear();
    const double s1 = std::sin(q1);
    const double c1 = std::cos(q1);
    const double tilt = c1 * r(1, 2) - s1 * r(0, 2);
    if (!isWithinAsinAcos(tilt))
        return;
    const double a0 = std::asin(std::clamp(tilt, -1.0, 1.0));
    for (double a : {a0, M_PI - a0}) {
        double k = std::cos(a);
        // At a = ±π/2 the quotients below lose their divisor; their signs alone then decide b, with the
        // sign of cos a (negative on the branch π - a0), or b would be a half turn off.
        if (std::abs(k) < kSingularityTolerance)
            k = std::copysign(1.0, k);
        const double y = (c1 * r(1, 1) - s1 * r(0, 1)) / k;
        const double x = (s1 * r(0, 0) - c1 * r(1, 0)) / k;
        // Both are cos a times (sin b, cos b). When they are rounding noise, J6 lies parallel to J2 to J4
        // and only the sum of the four angles is fixed: J6 is then put at 0 and the arm takes the rest.
        // Near there b is known only to rounding over cos a, so the reference's angle is offered too,
        // where the reference itself may lie; the FK check keeps either only where it reaches the pose.
        const double terms = std::hypot(y, x) * std::abs(k);
        calcIkForArm(t, q1, a, terms < kDegenerateWristTerms ? 0.0 : std::atan2(y, x), solutions);
        if (terms < kSingularityTolerance)
            calcIkForArm(t, q1, a, referenceB, solutions);
    }
}

void RobotARX::calcIkForArm(const Eigen::Isometry3d& t, double q1, double a, double b, std::vector<Jps>& solutions) const
{
    const std::vector<double>& g = m_geometry;
    const Eigen::Matrix3d& r = t.linear();
    const Eigen::Vector3d p = t.translation();
    // The forearm from J3 to J4 as one length at an angle.
    const double forearm = std::hypot(g[4], g[5]);
    const double phi = std::atan2(g[5], g[4]);
    const double s1 = std::sin(q1), c1 = std::cos(q1);
    const double sa = std::sin(a), ca = std::cos(a);
    const double sb = std::sin(b), cb = std::cos(b);

    const double z1 = c1 * r(0, 2) + s1 * r(1, 2);
    const double x1 = c1 * r(0, 0) + s1 * r(1, 0);
    const double y1 = c1 * r(0, 1) + s1 * r(1, 1);
    const double k = x1 * cb - y1 * sb;
    const double k2 = r(2, 0) * cb - r(2, 1) * sb;
    // J4's origin relative to J2 in the arm plane.
    const double h = (c1 * p.x() + s1 * p.y()) - g[9] * z1 - g[6] * (sa * k + ca * z1) - g[1];
    const double v = p.z() - g[0] - g[2] - g[9] * r(2, 2) - g[6] * (sa * k2 + ca * r(2, 2));

    if (std::abs(g[3]) < kSingularityTolerance || std::abs(forearm) < kSingularityTolerance)
        return;
    // Law of cosines of the upper arm g3 and the forearm.
    const double c = (v * v + h * h - g[3] * g[3] - forearm * forearm) * 0.5 / g[3] / forearm;
    if (!isWithinAsinAcos(c))
        return;
    const double gamma = std::acos(std::clamp(c, -1.0, 1.0));
    const double reach = g[3] * g[3] + forearm * forearm + 2.0 * g[3] * forearm * c;
    if (std::abs(reach) < kSingularityTolerance)
        return;
    const double delta = std::atan2(-(ca * z1 + sa * k), sa * k2 + ca * r(2, 2));
    for (double elbow : {gamma, -gamma}) {
        const double e = (c * forearm + g[3]) / reach;
        const double f = std::sin(elbow) * forearm / reach;
        const double theta = std::atan2(-e * h - f * v, e * v - f * h);
        solutions.push_back(Jps{q1, M_PI_2 - theta, elbow - phi, delta - theta - elbow + phi, -a, b});
    }
}

} // namespace orvo
