/*
 * Checks the timing of a motion that starts and ends at rest under a speed and an acceleration
 * limit. The first tests compare hand-computed values for a profile with a cruise phase, one too
 * short to reach the speed limit, and the boundary between them. The last test walks
 * timeAtDistance() over a fine grid and checks the speed bound and the behaviour at both ends.
 */
#include "trajectory/trapezoidal_profile.h"

#include <cmath>

#include <gtest/gtest.h>

namespace orvo {
namespace {

TEST(TrapezoidalProfile, TrapezoidWithCruisePhase)
{
    const TrapezoidalProfile profile(1.0, 0.5, 1.0);
    EXPECT_EQ(profile.distance, 1.0);
    EXPECT_EQ(profile.maxVel, 0.5);
    EXPECT_EQ(profile.inverseAcc, 1.0);
    // Reaching 0.5 at acceleration 1 takes 0.5 time units and v²/(2a) = 0.125 of distance. The
    // cruise covers 0.75 in 1.5, so the total is 0.5 + 1.5 + 0.5 = 2.5.
    EXPECT_EQ(profile.accelDistance, 0.125);
    EXPECT_EQ(profile.decelStartDistance, 0.875);
    EXPECT_EQ(profile.totalTime, 2.5);
    EXPECT_EQ(profile.timeAtDistance(0.0), 0.0);
    EXPECT_EQ(profile.timeAtDistance(0.125), 0.5);
    EXPECT_EQ(profile.timeAtDistance(0.25), 0.75);
    EXPECT_EQ(profile.timeAtDistance(0.5), 1.25);
    EXPECT_EQ(profile.timeAtDistance(0.875), 2.0);
    EXPECT_EQ(profile.timeAtDistance(1.0), 2.5);
    // Past the end the remaining distance counts as 0.
    EXPECT_EQ(profile.timeAtDistance(1.0 + 1e-12), 2.5);
}

TEST(TrapezoidalProfile, TriangleBelowTheCruiseDistance)
{
    const TrapezoidalProfile profile(0.16, 1.0, 4.0);
    // Full speed would need v²/a = 0.25, more than 0.16, so the motion turns at the half. Each
    // half takes sqrt(2 · 0.08 / 4) = 0.2 and the peak speed is only 0.8.
    EXPECT_EQ(profile.accelDistance, 0.08);
    EXPECT_EQ(profile.decelStartDistance, 0.08);
    EXPECT_DOUBLE_EQ(profile.totalTime, 0.4);
    EXPECT_DOUBLE_EQ(profile.timeAtDistance(0.08), 0.2);
    EXPECT_DOUBLE_EQ(profile.timeAtDistance(0.16), 0.4);
}

TEST(TrapezoidalProfile, NoCruisePhaseAtTheThreshold)
{
    // D = v²/a: acceleration ends where deceleration begins, T = 2v/a.
    const TrapezoidalProfile profile(0.25, 0.5, 1.0);
    EXPECT_EQ(profile.accelDistance, profile.decelStartDistance);
    EXPECT_EQ(profile.totalTime, 1.0);
}

TEST(TrapezoidalProfile, MotionStartsAndEndsAtRestAndNeverExceedsTheLimits)
{
    struct Case
    {
        double distance;
        double vel;
        double acc;
    };
    // The third case is also a triangle, since v²/a = 8 exceeds its distance of 3; the fourth sits
    // exactly on the threshold.
    for (const Case& c : {Case{1.0, 0.5, 1.0}, Case{0.16, 1.0, 4.0}, Case{3.0, 2.0, 0.5}, Case{0.25, 0.5, 1.0}}) {
        SCOPED_TRACE(testing::Message() << c.distance << " " << c.vel << " " << c.acc);
        const TrapezoidalProfile profile(c.distance, c.vel, c.acc);
        // s(t) inverted on a fine grid: speeds from differences stay below v, times increase.
        const int n = 20000;
        double previousTime = 0.0;
        for (int k = 1; k <= n; ++k) {
            const double s = c.distance * k / n;
            const double time = profile.timeAtDistance(s);
            // This must stop the test on failure, because the time difference is the divisor in
            // the next check.
            ASSERT_GT(time, previousTime);
            EXPECT_LE((c.distance / n) / (time - previousTime), c.vel * (1.0 + 1e-6));
            previousTime = time;
        }
        EXPECT_NEAR(previousTime, profile.totalTime, 1e-12);
        // Near either end the motion follows s = a t² / 2.
        const double s = 1e-6 * c.distance;
        EXPECT_NEAR(profile.timeAtDistance(s), std::sqrt(2.0 * s / c.acc), 1e-12);
        EXPECT_NEAR(profile.totalTime - profile.timeAtDistance(c.distance - s), std::sqrt(2.0 * s / c.acc), 1e-9);
    }
}

} // namespace
} // namespace orvo
