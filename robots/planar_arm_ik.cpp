#include "planar_arm_ik.h"

#include <algorithm>
#include <cmath>

#include <orvo/tolerances.h>

#include "level_target.h"

namespace orvo {

PlanarArmSolutions solvePlanarArm(double l1, double l2, double x, double y)
{
    PlanarArmSolutions solutions;
    const double rho = std::hypot(x, y);
    // Law of cosines: cos e = (ρ² - l1² - l2²) / (2·l1·l2).
    const double c = (rho * rho - l1 * l1 - l2 * l2) / (2.0 * l1 * l2);
    if (std::abs(c) > kAsinAcosLimit)
        return solutions;
    const double cosE = std::clamp(c, -1.0, 1.0);
    // sin e from the factors of 1 - c², which keep their digits at both ends of the reach.
    const double inner = std::abs(l1 - l2);
    const double outer = l1 + l2;
    const double product = (rho - inner) * (rho + inner) * (outer - rho) * (outer + rho);
    const double sinE = std::sqrt(std::max(product, 0.0)) / (2.0 * l1 * l2);
    const double e = std::atan2(sinE, cosE);
    // The point seen from the origin, less the angle at which the elbow's end is seen from the first
    // link: (l1 + l2·cos e, l2·sin e). Its first part is (ρ² + l1² - l2²) / (2·l1), without the
    // cancellation of l1 + l2·cos e; both parts are 0 only for equal links folded onto the origin,
    // where atan2(0, 0) = 0 leaves the first link at the point's angle, 0.
    const double along = (rho * rho + l1 * l1 - l2 * l2) / (2.0 * l1);
    const double towards = std::atan2(y, x);
    const double elbows[] = {e, -e};
    const size_t count = e < kSingularityTolerance ? 1 : 2;
    for (size_t i = 0; i < count; ++i) {
        const double elbow = elbows[i];
        const double first = towards - std::atan2(l2 * (i == 0 ? sinE : -sinE), along);
        const double missX = l1 * std::cos(first) + l2 * std::cos(first + elbow) - x;
        const double missY = l1 * std::sin(first) + l2 * std::sin(first + elbow) - y;
        if (!(std::hypot(missX, missY) <= kIkPositionTolerance))
            continue;
        solutions.angles[solutions.count++] = {first, elbow};
    }
    return solutions;
}

std::optional<double> reachableHeight(double height, double s, double m, const RangeF& softLimit)
{
    const double value = s * (height + m);
    if (!(softLimit.lower - kSingularityTolerance <= value && value <= softLimit.upper + kSingularityTolerance))
        return std::nullopt;
    return s * std::min(std::max(value, softLimit.lower), softLimit.upper) - m;
}

} // namespace orvo
