#include "planar_arm_ik.h"

#include <algorithm>
#include <cmath>

#include <orvo/tolerances.h>

#include "level_target.h"

namespace orvo {

namespace {

/// Elbow angle [rad] below which both elbows count as the one stretched arm.
constexpr double kStretchedElbow = 1e-7;

} // namespace

PlanarArmSolutions solvePlanarArm(double l1, double l2, double x, double y)
{
    PlanarArmSolutions solutions;
    const double rho = std::hypot(x, y);
    // Law of cosines: cos e = (ρ² - l1² - l2²) / (2·l1·l2).
    const double c = (rho * rho - l1 * l1 - l2 * l2) / (2.0 * l1 * l2);
    if (!(std::abs(c) <= kAsinAcosLimit))
        return solutions;
    // The clamped solution of a point beyond the reach misses it by its distance from the annulus
    // |l1 - l2| <= ρ <= l1 + l2; within the annulus the angles below reproduce it to rounding.
    const double inner = std::abs(l1 - l2);
    const double outer = l1 + l2;
    if (rho > outer + kIkPositionTolerance || rho < inner - kIkPositionTolerance)
        return solutions;
    const double cosE = std::clamp(c, -1.0, 1.0);
    // sin e from the factors of 1 - c², which keep their digits at both ends of the reach.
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
    // One solution only where the two elbows agree to rounding: the elbow angle of a point at full
    // stretch comes out near 1e-8, while elbows of 1e-7 and more are two distinct solutions.
    const size_t count = e < kStretchedElbow ? 1 : 2;
    for (size_t i = 0; i < count; ++i) {
        const double first = towards - std::atan2(l2 * (i == 0 ? sinE : -sinE), along);
        solutions.angles[solutions.count++] = {first, elbows[i]};
    }
    return solutions;
}

std::optional<double> reachableHeight(double height, double s, double m, const RangeF& softLimit)
{
    const double value = s * (height + m);
    if (!(softLimit.lower - kSingularityTolerance <= value && value <= softLimit.upper + kSingularityTolerance))
        return std::nullopt;
    // The height itself, not one clamped onto the limit: a clamped stroke would miss the target by up
    // to 1e-6 m. The limit filter of the solution road drops a value beyond the limit's own tolerance.
    return height;
}

} // namespace orvo
