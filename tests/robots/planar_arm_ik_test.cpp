#include "robots/planar_arm_ik.h"

#include <cmath>

#include <gtest/gtest.h>

#include "support/random.h"

namespace orvo {
namespace {

double miss(double l1, double l2, const PlanarArmAngles& a, double x, double y)
{
    return std::hypot(l1 * std::cos(a.first) + l2 * std::cos(a.first + a.elbow) - x,
                      l1 * std::sin(a.first) + l2 * std::sin(a.first + a.elbow) - y);
}

TEST(SolvePlanarArm, ReachesRandomPointsWithBothElbows)
{
    test::Random random(4107);
    for (int n = 0; n < 1000; ++n) {
        const double l1 = random.uniform(0.1, 0.6);
        const double l2 = random.uniform(0.1, 0.6);
        const double first = random.uniform(-M_PI, M_PI);
        const double elbow = random.uniform(-3.1, 3.1);
        if (std::abs(std::sin(elbow)) < 1e-3)
            continue;
        const double x = l1 * std::cos(first) + l2 * std::cos(first + elbow);
        const double y = l1 * std::sin(first) + l2 * std::sin(first + elbow);
        SCOPED_TRACE(std::to_string(l1) + " " + std::to_string(l2) + " " + std::to_string(first) + " " +
                     std::to_string(elbow));
        const PlanarArmSolutions s = solvePlanarArm(l1, l2, x, y);
        ASSERT_EQ(s.count, 2u);
        EXPECT_GT(s.angles[0].elbow, 0.0);
        EXPECT_NEAR(s.angles[1].elbow, -s.angles[0].elbow, 0.0);
        bool found = false;
        for (size_t i = 0; i < s.count; ++i) {
            EXPECT_LE(miss(l1, l2, s.angles[i], x, y), 1e-12);
            found = found || (std::abs(std::remainder(s.angles[i].first - first, 2 * M_PI)) <= 1e-9 &&
                              std::abs(s.angles[i].elbow - elbow) <= 1e-9);
        }
        EXPECT_TRUE(found);
    }
}

TEST(SolvePlanarArm, HandlesTheDegeneratePoints)
{
    // L2 > L1 and the point on the circle r = √(L2² - L1²), where L1 + L2·cos e = 0.
    const double l1 = 0.25, l2 = 0.35;
    const double r = std::sqrt(l2 * l2 - l1 * l1);
    for (double angle : {0.0, 0.7, -2.0, M_PI}) {
        const double x = r * std::cos(angle), y = r * std::sin(angle);
        const PlanarArmSolutions s = solvePlanarArm(l1, l2, x, y);
        ASSERT_EQ(s.count, 2u) << angle;
        for (size_t i = 0; i < s.count; ++i)
            EXPECT_LE(miss(l1, l2, s.angles[i], x, y), 1e-15) << angle;
    }
    // Equal links, the point on the first axis: the first link is free and taken as 0.
    const PlanarArmSolutions folded = solvePlanarArm(0.3, 0.3, 0.0, 0.0);
    ASSERT_GE(folded.count, 1u);
    for (size_t i = 0; i < folded.count; ++i) {
        EXPECT_EQ(folded.angles[i].first, 0.0);
        EXPECT_NEAR(std::abs(folded.angles[i].elbow), M_PI, 1e-15);
    }
    // Just beside full stretch both elbows are solutions, the given one among them.
    for (double elbow : {1e-6, -1e-6, 3e-7, -3e-5}) {
        const double x = 0.4 * std::cos(0.3) + 0.25 * std::cos(0.3 + elbow);
        const double y = 0.4 * std::sin(0.3) + 0.25 * std::sin(0.3 + elbow);
        const PlanarArmSolutions s = solvePlanarArm(0.4, 0.25, x, y);
        ASSERT_EQ(s.count, 2u) << elbow;
        bool found = false;
        for (size_t i = 0; i < s.count; ++i) {
            EXPECT_LE(miss(0.4, 0.25, s.angles[i], x, y), 1e-15) << elbow;
            found = found || (std::abs(s.angles[i].first - 0.3) <= 1e-8 && std::abs(s.angles[i].elbow - elbow) <= 1e-8);
        }
        EXPECT_TRUE(found) << elbow;
    }
    // Full stretch: one solution; out of reach and too near the axis: none.
    const PlanarArmSolutions stretched = solvePlanarArm(0.4, 0.25, 0.65 * std::cos(0.3), 0.65 * std::sin(0.3));
    ASSERT_EQ(stretched.count, 1u);
    EXPECT_NEAR(stretched.angles[0].first, 0.3, 1e-7);
    EXPECT_EQ(solvePlanarArm(0.4, 0.25, 0.66, 0.0).count, 0u);
    EXPECT_EQ(solvePlanarArm(0.4, 0.25, 0.14, 0.0).count, 0u);
    EXPECT_EQ(solvePlanarArm(0.4, 0.25, 0.0, 0.0).count, 0u);
}

TEST(ReachableHeight, TestsTheJointValueOfAFlippedMasteredJointAndKeepsTheHeight)
{
    // s = -1, m = 0.02: joint value -(h + 0.02) in [-0.15, 0], so h in [-0.02, 0.13]. Just beyond an end
    // the height is kept as it is: clamped onto the end it would miss the target.
    const RangeF limit(-0.15, 0.0);
    for (double h : {0.1, -0.02 - 5e-7, 0.13 + 5e-7, -0.02, 0.13})
        EXPECT_EQ(*reachableHeight(h, -1.0, 0.02, limit), h) << h;
    EXPECT_FALSE(reachableHeight(-0.02 - 2e-6, -1.0, 0.02, limit));
    EXPECT_FALSE(reachableHeight(0.13 + 2e-6, -1.0, 0.02, limit));
    EXPECT_FALSE(reachableHeight(NAN, 1.0, 0.0, limit));
}

} // namespace
} // namespace orvo
