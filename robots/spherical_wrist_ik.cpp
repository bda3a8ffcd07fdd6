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
/// Below this |cos q5| (|sin q5| above 0.43) J5 is taken from acos, whose error eps / sin q5 is then a
/// few ulps.
constexpr double kAcosExactCosine = 0.9;

/// The angle a half turn away from @p angle, within [-π, π] for an angle from atan2; the sign of a zero
/// is kept as atan2 of the negated arguments gives it.
double halfTurnAway(double angle)
{
    return std::signbit(angle) ? angle + M_PI : angle - M_PI;
}

/// J6 from what is left of the wrist rotation @p R once J1, J2 + J3 (@p q23), J4 and J5 are removed:
/// Ry(q5)ᵀ·Rx(q4)ᵀ·(Rz(q1)·Ry(q23))ᵀ·R = Rx(q6).
double remainingWristAngle(const Eigen::Matrix3d& R, double q1, double q23, double q4, double q5)
{
    const Eigen::Matrix3d arm = (Eigen::AngleAxisd(q1, Eigen::Vector3d::UnitZ()) * Eigen::AngleAxisd(q23, Eigen::Vector3d::UnitY()))
                                    .toRotationMatrix();
    const Eigen::Matrix3d wrist = (Eigen::AngleAxisd(q4, Eigen::Vector3d::UnitX()) * Eigen::AngleAxisd(q5, Eigen::Vector3d::UnitY()))
                                      .toRotationMatrix();
    const Eigen::Matrix3d rest = wrist.transpose() * arm.transpose() * R;
    return std::atan2(rest(2, 1), rest(1, 1));
}

/// calcSphericalWristAngles() with the sines and cosines of q1 and of q2 + q3 given.
void appendWristAngles(const Eigen::Isometry3d& lastJointPose, double q1, double sq1, double cq1, double q2, double q3,
                       double sq23, double cq23, std::vector<Jps>& solutions);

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
    // The second faces away: a half turn from the first, as atan2 of the negated coordinates.
    const double facing = std::atan2(w.y(), w.x());
    return std::make_pair(facing, halfTurnAway(facing));
}

ForearmGeometry calcForearmGeometry(const SphericalWristLengths& l)
{
    return {std::sqrt(l.a2 * l.a2 + l.c3 * l.c3), std::atan2(-l.a2, l.c3)};
}

void calcSphericalWristIkForQ1(const SphericalWristLengths& l, const Eigen::Isometry3d& lastJointPose, double q1,
                               std::vector<Jps>& solutions)
{
    calcSphericalWristIkForQ1(l, calcForearmGeometry(l), lastJointPose, q1, solutions);
}

void calcSphericalWristIkForQ1(const SphericalWristLengths& l, const ForearmGeometry& forearm,
                               const Eigen::Isometry3d& lastJointPose, double q1, std::vector<Jps>& solutions)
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
    const double r = forearm.length;
    double h = (l.c2 * l.c2 + l.a2 * l.a2 + l.c3 * l.c3 - z * z - e * e) / (2.0 * l.c2 * r);
    if (!isWithinAsinAcos(h))
        return;
    h = std::clamp(h, -1.0, 1.0);
    // asin is well conditioned at h = 0, so it is taken there too: replacing a small h by 0 would move the
    // elbow by up to 1e-6 rad and the solution off the target.
    const double phi = forearm.angle;
    const double asinH = std::asin(h);
    const double q3Candidates[2] = {asinH - phi, M_PI - asinH - phi};
    // cos(q3 + φ) of the two elbows, ±√(1 − h²); the factored form keeps its relative accuracy near h = ±1.
    const double cosElbow = std::sqrt((1.0 - h) * (1.0 + h));
    const double k2 = l.c2 - r * h;

    for (int elbow = 0; elbow < 2; ++elbow) {
        const double q3 = q3Candidates[elbow];
        // The wrist centre relative to J2 is Ry(q2)·(k1, 0, k2); solve that rotation for q2. With
        // (c3, a2) = r·(cos φ, −sin φ): k1 = c3·cos q3 + a2·sin q3 = r·cos(q3 + φ) and
        // k2 = a2·cos q3 − c3·sin q3 + c2 = c2 − r·sin(q3 + φ).
        const double k1 = elbow == 0 ? r * cosElbow : -r * cosElbow;
        const double n = k1 * k1 + k2 * k2;
        const double y = (k2 * e - k1 * z) / n;
        const double x = (k2 * z + k1 * e) / n;
        if (!(isWithinAsinAcos(y) && isWithinAsinAcos(x)))
            continue;
        // sin and cos of q2 + q3 by the angle sums, from (x, y) ∝ (cos q2, sin q2) and from
        // q3 = (q3 + φ) − φ, sin(q3 + φ) = h: no further trigonometric call.
        const double rho = std::sqrt(x * x + y * y);
        if (!(rho > 0.0))
            continue;
        const double cq2 = x / rho;
        const double sq2 = y / rho;
        const double cosA = elbow == 0 ? cosElbow : -cosElbow;
        const double sq3 = (h * l.c3 + cosA * l.a2) / r;
        const double cq3 = (cosA * l.c3 - h * l.a2) / r;
        appendWristAngles(lastJointPose, q1, sq1, cq1, std::atan2(y, x), q3, sq2 * cq3 + cq2 * sq3,
                          cq2 * cq3 - sq2 * sq3, solutions);
    }
}

void calcSphericalWristAngles(const Eigen::Isometry3d& lastJointPose, double q1, double q2, double q3,
                              std::vector<Jps>& solutions)
{
    appendWristAngles(lastJointPose, q1, std::sin(q1), std::cos(q1), q2, q3, std::sin(q2 + q3), std::cos(q2 + q3),
                      solutions);
}

namespace {

void appendWristAngles(const Eigen::Isometry3d& lastJointPose, double q1, double sq1, double cq1, double q2, double q3,
                       double sq23, double cq23, std::vector<Jps>& solutions)
{
    // The wrist rotation M = (Rz(q1)·Ry(q2 + q3))ᵀ·R equals Rx(q4)·Ry(q5)·Rx(q6); its entries are written
    // out below in the entries r_ij of R.
    const Eigen::Matrix3d R = lastJointPose.linear();

    const double u = cq1 * R(0, 0) + sq1 * R(1, 0);
    const double cosQ5 = cq23 * u - sq23 * R(2, 0);
    if (!isWithinAsinAcos(cosQ5))
        return;
    // M's first column is (cos q5, sin q4·sin q5, −cos q4·sin q5). Near 0 and π, acos of the cosine
    // loses all but the square root of its accuracy (an error of eps / (q5²/2)), and then the wrist
    // quotients below reject both wrist signs: there J5 comes from atan2 of its sine and cosine, which
    // is exact. Elsewhere acos is as exact (an error of eps / sin q5) and cheaper.
    const double m10 = cq1 * R(1, 0) - sq1 * R(0, 0);
    const double m20 = u * sq23 + cq23 * R(2, 0);
    // m10 and m20 lie within [-1, 1]: the plain root neither overflows nor underflows to harm.
    const double q5 = std::abs(cosQ5) < kAcosExactCosine ? std::acos(cosQ5)
                                                         : std::atan2(std::sqrt(m10 * m10 + m20 * m20), cosQ5);

    // J4 and J6 on one line. At q5 = 0, M = Rx(q4 + q6); at q5 = π, M = Rx(q4 - q6)·diag(-1, 1, -1). With
    // q4 = 0 both give q6 = atan2(-M23, M22), and the quotients below would be 0/0. The snap moves the
    // pose by at most the dropped J5 angle, within the accuracy every solution keeps.
    if (q5 < kWristSnapMargin || M_PI - q5 < kWristSnapMargin) {
        const double q6 = std::atan2(sq1 * R(0, 2) - cq1 * R(1, 2), cq1 * R(1, 1) - sq1 * R(0, 1));
        solutions.push_back(Jps{q1, q2, q3, 0.0, q5 < kWristSnapMargin ? 0.0 : M_PI, q6});
        return;
    }

    // The first row of M is (cos q5, sin q5·sin q6, sin q5·cos q6).
    const double m01 = sq1 * cq23 * R(1, 1) + cq1 * cq23 * R(0, 1) - sq23 * R(2, 1);
    const double m02 = sq1 * cq23 * R(1, 2) + cq1 * cq23 * R(0, 2) - sq23 * R(2, 2);
    const double sq5 = std::sin(q5);
    const double a = m10 / sq5;
    const double b = -m20 / sq5;
    const double e = m01 / sq5;
    const double f = m02 / sq5;
    if (!(isWithinAsinAcos(a) && isWithinAsinAcos(b) && isWithinAsinAcos(e) && isWithinAsinAcos(f)))
        return;
    const double q4 = std::atan2(a, b);
    const double q6 = std::atan2(e, f);
    // The flipped wrist, J5 = -q5: its quotients are the negated ones, so J4 and J6 lie a half turn
    // away, Rx(q4 + π)·Ry(-q5)·Rx(q6 + π) = Rx(q4)·Ry(q5)·Rx(q6).
    const double flippedQ4 = halfTurnAway(q4);
    const double flippedQ6 = halfTurnAway(q6);
    if (std::abs(sq5) < kSmallWristSine) {
        // Near a wrist singularity J4 and J6 each carry an error of about eps / sin q5, but only their
        // sum (or difference) is well defined: J6 is then taken from what is left of M once J4 and J5
        // are removed, so that the pose is met exactly.
        solutions.push_back(Jps{q1, q2, q3, q4, q5, remainingWristAngle(R, q1, q2 + q3, q4, q5)});
        solutions.push_back(Jps{q1, q2, q3, flippedQ4, -q5, remainingWristAngle(R, q1, q2 + q3, flippedQ4, -q5)});
        return;
    }
    solutions.push_back(Jps{q1, q2, q3, q4, q5, q6});
    solutions.push_back(Jps{q1, q2, q3, flippedQ4, -q5, flippedQ6});
}

} // namespace

} // namespace orvo
