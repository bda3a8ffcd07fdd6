#include "palletizer_ik.h"

#include <algorithm>
#include <cmath>

#include <orvo/tolerances.h>

#include "level_target.h"

namespace orvo {

namespace {

constexpr double kPi = 3.141592653589793;

// The arm in the vertical plane of J1 = q1: J2 at (p1, p0); the upper arm p2 points up at J2's model
// angle 0 and turns by q2 about the plane's normal; the forearm p3 points forward at J3's model angle 0;
// the level wrist adds (p4, -p5). With R, Z the wrist point relative to J2 in that plane:
//   R = p2·sin q2 + p3·cos(q2 + q3),   Z = p2·cos q2 - p3·sin(q2 + q3),
// so R² + Z² = p2² + p3² - 2·p2·p3·sin q3, and sin q3 = f below.
void solveForQ1(const PalletizerLengths& l, const Eigen::Vector3d& target, double yaw, double q1,
                PalletizerArmSolutions& solutions)
{
    const double c = std::cos(q1);
    const double s = std::sin(q1);
    // Signed distance of the target from the J1 axis along the direction q1.
    const double r = c * target.x() + s * target.y();
    const double R = r - l.p4 - l.p1;
    const double Z = target.z() + l.p5 - l.p0;
    const double rho = std::hypot(R, Z);
    const double f = (l.p3 * l.p3 + l.p2 * l.p2 - rho * rho) / (2.0 * l.p2 * l.p3);
    if (!(std::abs(f) < kAsinAcosLimit))
        return;
    const double sinQ3 = std::clamp(f, -1.0, 1.0);
    // cos q3 from the factors of 1 - f², which keep their digits near both ends of the reach where
    // 1 - f² itself cancels.
    const double inner = std::abs(l.p2 - l.p3);
    const double outer = l.p2 + l.p3;
    const double product = (rho - inner) * (rho + inner) * (outer - rho) * (outer + rho);
    const double cosQ3 = std::sqrt(std::max(product, 0.0)) / (2.0 * l.p2 * l.p3);
    const double q3a = std::atan2(sinQ3, cosQ3);
    const bool folded = rho <= kZeroTolerance * outer;
    for (const double q3 : {q3a, kPi - q3a}) {
        const double B = l.p3 * std::cos(q3);
        const double A = l.p2 - l.p3 * sinQ3;
        // (R, Z) is (B, A) turned by q2; on J2 itself every q2 reaches it.
        const double q2 = folded ? 0.0 : std::atan2(A * R - B * Z, B * R + A * Z);
        const double missR = l.p2 * std::sin(q2) + l.p3 * std::cos(q2 + q3) - R;
        const double missZ = l.p2 * std::cos(q2) - l.p3 * std::sin(q2 + q3) - Z;
        if (!(std::hypot(missR, missZ) <= kIkPositionTolerance))
            continue;
        solutions.angles[solutions.count++] = {q1, q2, q3, yaw, folded};
    }
}

} // namespace

PalletizerArmSolutions solvePalletizerArm(const PalletizerLengths& lengths, const Eigen::Isometry3d& wristFrame)
{
    PalletizerArmSolutions solutions;
    if (!isZAxisVertical(wristFrame))
        return solutions;
    const Eigen::Vector3d target = wristFrame.translation();
    if (std::abs(target.x()) < kSingularityTolerance && std::abs(target.y()) < kSingularityTolerance)
        return solutions;
    const double yaw = yawOf(wristFrame);
    solveForQ1(lengths, target, yaw, std::atan2(target.y(), target.x()), solutions);
    solveForQ1(lengths, target, yaw, std::atan2(-target.y(), -target.x()), solutions);
    return solutions;
}

} // namespace orvo
