#pragma once

namespace orvo {

/// A motion over a path length with a cruise speed and the same acceleration and deceleration,
/// starting and ending at rest. Units follow the path (metres, radians or joint units).
struct TrapezoidalProfile
{
    /// The profile of path length @p distance (>= 0), cruise speed @p maxVel and acceleration @p acc
    /// (both > 0): triangular when distance < maxVel² / acc, else a trapezoid (without a cruise phase
    /// at equality).
    TrapezoidalProfile(double distance, double maxVel, double acc);

    /// Time at path length @p s, 0 <= s <= distance (a slightly longer s gives totalTime).
    double timeAtDistance(double s) const;

    double distance;           ///< total path length D
    double maxVel;             ///< cruise speed v
    double inverseAcc;         ///< 1 / a, a the acceleration
    double accelDistance;      ///< path length at which the acceleration ends
    double decelStartDistance; ///< path length at which the deceleration begins
    double totalTime;          ///< duration of the whole motion, seconds
};

} // namespace orvo
