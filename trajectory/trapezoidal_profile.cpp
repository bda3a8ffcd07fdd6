/*
 * Fixes the phase boundaries and the duration once in the constructor, so that timeAtDistance()
 * only has to find the phase of s and invert its distance law.
 */
#include "trapezoidal_profile.h"

#include <algorithm>
#include <cmath>

namespace orvo {

TrapezoidalProfile::TrapezoidalProfile(double distance, double maxVel, double acc)
    : distance(distance), maxVel(maxVel), inverseAcc(1.0 / acc)
{
    if (distance < maxVel * maxVel * inverseAcc) {
        // The cruise speed is never reached: accelerate over the first half, brake over the second.
        accelDistance = 0.5 * distance;
        decelStartDistance = accelDistance;
        totalTime = 2.0 * std::sqrt(distance * inverseAcc);
    } else {
        accelDistance = 0.5 * maxVel * maxVel * inverseAcc;
        decelStartDistance = distance - accelDistance;
        totalTime = maxVel * inverseAcc + distance / maxVel;
    }
}

// For distance 2, speed 1 and acceleration 1 the phases change at 0.5 and 1.5 and the total is 3;
// s = 1 gives 0.5 + 1 = 1.5.
double TrapezoidalProfile::timeAtDistance(double s) const
{
    if (s <= accelDistance)
        return std::sqrt(2.0 * s * inverseAcc);
    if (s <= decelStartDistance)
        return (s - accelDistance) / maxVel + maxVel * inverseAcc;
    return totalTime - std::sqrt(2.0 * std::max(0.0, distance - s) * inverseAcc);
}

} // namespace orvo
