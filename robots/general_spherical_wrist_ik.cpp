#include "general_spherical_wrist_ik.h"

#include <algorithm>
#include <cmath>

#include <orvo/tolerances.h>

namespace orvo {

namespace {

/// Tolerance of the forearm-length consistency test, cos²θ + sin²θ = 1.
constexpr double kForearmConsistency = 1e-5;
/// Sines (and the arm-plane distance, in metres) below which a closed-form step loses digits: the
/// rounding error of a step grows as one over them.
constexpr double kConditioningLimit = 1e-3;

} // namespace

std::optional<std::pair<double, double>> calcGeneralSphericalWristQ1Candidates(const SphericalWristLengths& l,
                                                                               const Eigen::Isometry3d& lastJointPose)
{
    const Eigen::Vector3d w = calcWristCentre(l, lastJointPose);
    if (std::abs(w.x()) < kSingularityTolerance && std::abs(w.y()) < kSingularityTolerance)
        return std::nullopt;
    const double g = w.x() * w.x() + w.y() * w.y();
    double d = g - l.b * l.b;
    // A wrist centre at distance |b| from the axis (a double root, the arm upright) may come out a
    // rounding error inside the circle; the margin is that of a 1e-12 m distance.
    if (d < 0.0 && d > -2e-12 * std::abs(l.b))
        d = 0.0;
    if (!(d >= 0.0))
        return std::nullopt;
    // Solving −sin q1·Wx + cos q1·Wy = b with sin² + cos² = 1. Written without the division by Wx of the
    // textbook form, so that Wx = 0 keeps both solutions; wherever Wx ≠ 0 the values and their order
    // are the same.
    const double root = std::sqrt(d);
    const double sigma = w.x() >= 0.0 ? 1.0 : -1.0;
    const double absWx = std::abs(w.x());
    const double first = std::atan2(-(l.b * w.x() + sigma * root * w.y()), l.b * w.y() - root * absWx);
    const double second = std::atan2(-(l.b * w.x() - sigma * root * w.y()), l.b * w.y() + root * absWx);
    return std::make_pair(first, second);
}

void calcGeneralSphericalWristIkForQ1(const SphericalWristLengths& l, const Eigen::Isometry3d& lastJointPose,
                                      double q1, std::vector<Jps>& solutions)
{
    const Eigen::Vector3d w = calcWristCentre(l, lastJointPose);
    const double sq1 = std::sin(q1);
    const double cq1 = std::cos(q1);
    // Turned back by q1 the wrist centre lies at (a1 + e, b) in the arm frame: e is its signed distance
    // from J2 in the offset plane, taken by projection (no division by sin or cos q1).
    const double e = cq1 * w.x() + sq1 * w.y() - l.a1;
    const double z = w.z() - l.c1;
    const double v = l.a2 * l.a2 + l.c3 * l.c3;

    // The elbow at c2·(sin q2, cos q2) lies √v from the wrist centre: e·sin q2 + z·cos q2 = K, that is
    // R·cos(q2 − φ) = K with R = |(e, z)|, φ = atan2(e, z).
    const double k = (e * e + z * z + l.c2 * l.c2 - v) / (2.0 * l.c2);
    const double r = std::hypot(e, z);
    const double cosine = k / r;
    if (!(std::abs(cosine) < kAsinAcosLimit))
        return;
    const double clamped = std::clamp(cosine, -1.0, 1.0);
    // atan2 of sine and cosine keeps the digits of the angle near full stretch, where acos loses them.
    const double d = std::atan2(std::sqrt(std::max(0.0, 1.0 - clamped * clamped)), clamped);
    const double phi = std::atan2(e, z);
    const double sigma = e >= 0.0 ? 1.0 : -1.0;
    const double q2Candidates[2] = {phi + sigma * d, phi - sigma * d};

    for (double q2 : q2Candidates) {
        const double sq2 = std::sin(q2);
        const double cq2 = std::cos(q2);
        // The forearm from J3 to the wrist centre, turned back by q2 + q3, is (c3, a2).
        const double de = e - l.c2 * sq2;
        const double dz = z - l.c2 * cq2;
        const double cosTheta = (l.c3 * de + l.a2 * dz) / v;
        const double sinTheta = (l.a2 * de - l.c3 * dz) / v;
        // Written so that a NaN fails the test. Both elbows reach the same forearm length, so a
        // failing first candidate means the second fails too.
        if (!(std::abs(cosTheta * cosTheta + sinTheta * sinTheta - 1.0) <= kForearmConsistency))
            return;
        const double q3 = std::atan2(sinTheta, cosTheta) - q2;
        calcSphericalWristAngles(lastJointPose, q1, q2, q3, solutions);
    }
}

bool isWellConditioned(const SphericalWristLengths& l, const Jps& v)
{
    // J4 and J6 are split by dividing by sin J5.
    if (!(std::abs(std::sin(v[4])) >= kConditioningLimit))
        return false;
    // The elbow follows from the law of cosines, whose angle is ill conditioned where the forearm
    // (c3, a2), turned by J3, lies along the upper arm (z): its sine is the forearm's x over its length.
    const double forearm = std::hypot(l.c3, l.a2);
    if (!(std::abs(l.c3 * std::cos(v[2]) + l.a2 * std::sin(v[2])) >= kConditioningLimit * forearm))
        return false;
    // J1 takes a square root of (a1 + e)², e the wrist centre's distance from J2 in the arm plane.
    const double theta = v[1] + v[2];
    const double radial = l.a1 + l.c2 * std::sin(v[1]) + l.c3 * std::cos(theta) + l.a2 * std::sin(theta);
    return std::abs(radial) >= kConditioningLimit;
}

} // namespace orvo
