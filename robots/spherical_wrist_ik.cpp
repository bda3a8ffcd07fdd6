#include "spherical_wrist_ik.h"

#include <algorithm>
#include <cmath>

#include <orvo/tolerances.h>

namespace orvo {

namespace {

bool isWithinAsinAcos(double value)
{
    // Also false for NaN, the result of a zero divisor.
    return std::abs(value) < kAsinAcosLimit;
}

/// Below this |sin q5| the quotients' J6 (error about eps / sin q5, above 2e-13 here) is replaced by the
/// exact remainder of the wrist rotation.
constexpr double kSmallWristSine = 1e-3;

} // namespace

Eigen::Vector3d calcWristCentre(const SphericalWristLengths& lengths, const Eigen::Isometry3d& lastJointPose)
{
    return lastJointPose.translation() - lengths.c4 * lastJointPose.linear().col(0);
}

std::optional<std::pair<double, double>> calcSphericalWristQ1Candidates(const SphericalWristLengths& lengths,
                                                                        const Eigen::Isometry3d& lastJointPose)
{
    const Eigen::Vector3d w = calcWristCentre(lengths, lastJointPose);
    // On the J1 axis every J1 angle reaches the wrist centre: no isolated solution.
    if (std::abs(w.y()) < kSingularityTolerance && std::abs(w.x()) < kSingularityTolerance)
        return std::nullopt;
    return std::make_pair(std::atan2(w.y(), w.x()), std::atan2(-w.y(), -w.x()));
}

void calcSphericalWristIkForQ1(const SphericalWristLengths& l, const Eigen::Isometry3d& lastJointPose, double q1,
                               std::vector<Jps>& solutions)
{
    const Eigen::Vector3d w = calcWristCentre(l, lastJointPose);
    const double sq1 = std::sin(q1);
    const double cq1 = std::cos(q1);
    // The signed distance of the wrist centre from J2 along the arm direction (cq1, sq1), divided by
    // whichever of the two is safe; the height above J2.
    const double e = (std::abs(sq1) < kSingularityTolerance ? w.x() / cq1 : w.y() / sq1) - l.a1;
    const double z = w.z() - l.c1;

    // Law of cosines in the arm plane: with r = |(c3, a2)| and φ = atan2(-a2, c3),
    // e² + z² = c2² + r² - 2·c2·r·sin(q3 + φ), so sin(q3 + φ) = h.
    const double r = std::sqrt(l.a2 * l.a2 + l.c3 * l.c3);
    double h = (l.c2 * l.c2 + l.a2 * l.a2 + l.c3 * l.c3 - z * z - e * e) / (2.0 * l.c2 * r);
    if (!isWithinAsinAcos(h))
        return;
    h = std::clamp(h, -1.0, 1.0);
    // asin is well conditioned at h = 0, so it is taken there too: replacing a small h by 0 would move the
    // elbow by up to 1e-6 rad and the solution off the target.
    const double phi = std::atan2(-l.a2, l.c3);
    const double asinH = std::asin(h);
    const double q3Candidates[2] = {asinH - phi, M_PI - asinH - phi};

    for (double q3 : q3Candidates) {
        // The wrist centre relative to J2 is Ry(q2)·(k1, 0, k2); solve that rotation for q2.
        const double k1 = l.c3 * std::cos(q3) + l.a2 * std::sin(q3);
        const double k2 = l.a2 * std::cos(q3) - l.c3 * std::sin(q3) + l.c2;
        const double n = k1 * k1 + k2 * k2;
        const double y = (k2 * e - k1 * z) / n;
        const double x = (k2 * z + k1 * e) / n;
        if (isWithinAsinAcos(y) && isWithinAsinAcos(x))
            calcSphericalWristAngles(lastJointPose, q1, std::atan2(y, x), q3, solutions);
    }
}

void calcSphericalWristAngles(const Eigen::Isometry3d& lastJointPose, double q1, double q2, double q3,
                              std::vector<Jps>& solutions)
{
    // The wrist rotation M = (Rz(q1)·Ry(q2 + q3))ᵀ·R equals Rx(q4)·Ry(q5)·Rx(q6); its entries are written
    // out below in the entries r_ij of R.
    const Eigen::Matrix3d R = lastJointPose.linear();
    const double sq1 = std::sin(q1);
    const double cq1 = std::cos(q1);
    const double sq23 = std::sin(q2 + q3);
    const double cq23 = std::cos(q2 + q3);

    const double u = cq1 * R(0, 0) + sq1 * R(1, 0);
    const double cosQ5 = cq23 * u - sq23 * R(2, 0);
    if (!isWithinAsinAcos(cosQ5))
        return;
    // M's first column is (cos q5, sin q4·sin q5, −cos q4·sin q5): J5 from atan2 of its sine and cosine
    // is exact near 0 and π, where acos of the cosine loses all but the square root of its accuracy
    // (an error of eps / (q5²/2)) and then the wrist quotients below reject both wrist signs.
    const double m10 = cq1 * R(1, 0) - sq1 * R(0, 0);
    const double m20 = u * sq23 + cq23 * R(2, 0);
    const double q5 = std::atan2(std::hypot(m10, m20), cosQ5);

    // J4 and J6 on one line. At q5 = 0, M = Rx(q4 + q6); at q5 = π, M = Rx(q4 - q6)·diag(-1, 1, -1). With
    // q4 = 0 both give q6 = atan2(-M23, M22), and the quotients below would be 0/0. The snap moves the
    // pose by at most the dropped J5 angle, within the accuracy every solution keeps.
    if (q5 < kWristSnapMargin || M_PI - q5 < kWristSnapMargin) {
        const double q6 = std::atan2(sq1 * R(0, 2) - cq1 * R(1, 2), cq1 * R(1, 1) - sq1 * R(0, 1));
        solutions.push_back(Jps{q1, q2, q3, 0.0, q5 < kWristSnapMargin ? 0.0 : M_PI, q6});
        return;
    }

    for (double wristQ5 : {q5, -q5}) {
        const double sq5 = std::sin(wristQ5);
        const double a = m10 / sq5;
        const double b = -m20 / sq5;
        const double e = (sq1 * cq23 * R(1, 1) + cq1 * cq23 * R(0, 1) - sq23 * R(2, 1)) / sq5;
        const double f = (sq1 * cq23 * R(1, 2) + cq1 * cq23 * R(0, 2) - sq23 * R(2, 2)) / sq5;
        if (!(isWithinAsinAcos(a) && isWithinAsinAcos(b) && isWithinAsinAcos(e) && isWithinAsinAcos(f)))
            continue;
        const double q4 = std::atan2(a, b);
        double q6 = std::atan2(e, f);
        if (std::abs(sq5) < kSmallWristSine) {
            // Near a wrist singularity J4 and J6 each carry an error of about eps / sin q5, but only
            // their sum (or difference) is well defined: J6 is then taken from what is left of M once
            // J4 and J5 are removed, Ry(q5)ᵀ·Rx(q4)ᵀ·M = Rx(q6), so that the pose is met exactly.
            const Eigen::Matrix3d rest = (Eigen::AngleAxisd(q4, Eigen::Vector3d::UnitX())
                                          * Eigen::AngleAxisd(wristQ5, Eigen::Vector3d::UnitY()))
                                             .toRotationMatrix()
                                             .transpose()
                                         * (Eigen::AngleAxisd(q1, Eigen::Vector3d::UnitZ())
                                            * Eigen::AngleAxisd(q2 + q3, Eigen::Vector3d::UnitY()))
                                               .toRotationMatrix()
                                               .transpose()
                                         * R;
            q6 = std::atan2(rest(2, 1), rest(1, 1));
        }
        solutions.push_back(Jps{q1, q2, q3, q4, wristQ5, q6});
    }
}

} // namespace orvo
