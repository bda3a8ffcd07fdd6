/*
 * Checks how a list of joint solutions is brought into a repeatable form: angles wrapped into [-π,
 * π], near-equal solutions merged, and the rest ordered joint by joint. The combined function does
 * all three, and its order must not depend on the input order, while the duplicate removal on its
 * own keeps the input order and does no wrapping. Non-finite values pass through each step without
 * being merged or causing an endless loop.
 */
#include "generated_ik/solution_ordering.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "support/random.h"

namespace orvo {
namespace {

constexpr double kTol = kSolutionDeduplicationTolerance;

YaikSolution uniform(double v) { return {v, v, v, v, v, v}; }

TEST(WrapSolutionAngles, TakesWholeTurnsIntoTheClosedRange)
{
    // One turn takes 7.0 to 7 - 2π = 0.7168 and -4.0 to 2.2832; -13.0 needs two. Both π and -π
    // stay as they are, so later comparisons must treat them as the same angle.
    std::vector<YaikSolution> list = {{7.0, -4.0, M_PI, -M_PI, 0.5, -13.0}};
    wrapSolutionAngles(list);
    EXPECT_EQ(list[0][0], 0.7168146928204138);
    EXPECT_EQ(list[0][1], 2.2831853071795862);
    EXPECT_EQ(list[0][2], M_PI);
    EXPECT_EQ(list[0][3], -M_PI);
    EXPECT_EQ(list[0][4], 0.5);
    EXPECT_NEAR(list[0][5], -13.0 + 4 * M_PI, 1e-15);
}

TEST(WrapSolutionAngles, SkipsNonFiniteAndHugeValuesWithoutLooping)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Taking off one turn at a time would never finish for infinity and would need about 1.6e11
    // steps for 1e12. At 2e15 neighbouring doubles are 0.25 apart, so the angle carries little
    // meaning and is left alone.
    std::vector<YaikSolution> list = {{inf, -inf, std::nan(""), 2e15, 1e9, -1e12}};
    wrapSolutionAngles(list);
    EXPECT_EQ(list[0][0], inf);
    EXPECT_EQ(list[0][1], -inf);
    EXPECT_TRUE(std::isnan(list[0][2]));
    EXPECT_EQ(list[0][3], 2e15);
    for (size_t i : {4u, 5u}) {
        EXPECT_LE(std::abs(list[0][i]), M_PI);
        // The wrapped value may differ from the input only by whole turns; the loose 1e-2 allows
        // for rounding at this size.
        EXPECT_NEAR(std::remainder(list[0][i] - (i == 4 ? 1e9 : -1e12), 2 * M_PI), 0.0, 1e-2);
    }
}

TEST(RemoveDuplicateSolutions, KeepsTheFirstOfNearEqualSolutionsInInputOrder)
{
    const YaikSolution a = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
    const YaikSolution b = {1.1, 0.2, 0.3, 0.4, 0.5, 0.6};
    YaikSolution aa = a;
    for (double& v : aa)
        v += 5e-7;
    // b stands between the two near-equal entries, so comparing neighbours alone would miss the
    // duplicate.
    std::vector<YaikSolution> list = {a, b, aa};
    removeDuplicateSolutions(list, 1e-6);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], a);
    EXPECT_EQ(list[1], b);
}

TEST(RemoveDuplicateSolutions, ComparesPlainDifferences)
{
    YaikSolution a = uniform(0.2), b = uniform(0.2);
    a[0] = -3.14159;
    b[0] = 3.14159;
    // The plain difference is 6.28318, so both stay; round the circle the gap is only about
    // 5.3e-6, which the combined function merges.
    std::vector<YaikSolution> list = {a, b};
    removeDuplicateSolutions(list, 1e-6);
    EXPECT_EQ(list.size(), 2u);
    sortAndDeduplicateSolutions(list, kTol);
    EXPECT_EQ(list.size(), 1u);
}

TEST(SortAndDeduplicateSolutions, EmptyAndSingleListsAreOnlyWrapped)
{
    std::vector<YaikSolution> empty;
    sortAndDeduplicateSolutions(empty, kTol);
    EXPECT_TRUE(empty.empty());
    // A list of one needs no sorting, but its angles must still be wrapped.
    std::vector<YaikSolution> one = {uniform(7.0)};
    sortAndDeduplicateSolutions(one, kTol);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], uniform(0.7168146928204138));
}

TEST(SortAndDeduplicateSolutions, MergesSolutionsCloserThanTheToleranceOnly)
{
    const YaikSolution a = uniform(0.3);
    for (size_t joint = 0; joint < 6; ++joint) {
        SCOPED_TRACE(joint);
        YaikSolution near = a, far = a;
        near[joint] += 0.5 * kTol;
        far[joint] += 1.5 * kTol;
        // The larger solution comes first and survives: input order, not size, decides which of
        // two duplicates is kept.
        std::vector<YaikSolution> list = {near, a};
        sortAndDeduplicateSolutions(list, kTol);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0], near);
        list = {a, far};
        sortAndDeduplicateSolutions(list, kTol);
        EXPECT_EQ(list.size(), 2u);
    }
}

TEST(SortAndDeduplicateSolutions, WristJointsWithinTheirWiderToleranceStillCountAsDifferent)
{
    const YaikSolution a = uniform(0.3);
    YaikSolution b = a;
    // Merging everything that shares a place in the order would lose one of these two.
    b[4] += 3 * kTol; // the same place in the order, yet not equal
    std::vector<YaikSolution> list = {b, a};
    sortAndDeduplicateSolutions(list, kTol);
    EXPECT_EQ(list.size(), 2u);
}

TEST(SortAndDeduplicateSolutions, HalfTurnOnEitherSideIsOneConfiguration)
{
    YaikSolution a = uniform(-1.0), b = uniform(-1.0), c = uniform(2.0);
    a[0] = -M_PI;
    b[0] = M_PI;
    std::vector<YaikSolution> list = {c, b, a};
    sortAndDeduplicateSolutions(list, kTol);
    ASSERT_EQ(list.size(), 2u);
    // b keeps its +π and yet precedes c with 2.0, so the order treats π as -π without changing the
    // stored value.
    EXPECT_EQ(list[0], b); // the earliest of the two survives
    EXPECT_EQ(list[1], c);
}

TEST(SortAndDeduplicateSolutions, OrdersJointByJointAndIgnoresInputOrder)
{
    // Well-separated configurations, each repeated with jitter below the tolerance.
    test::Random random(71);
    std::vector<YaikSolution> distinct;
    for (int i = 0; i < 12; ++i) {
        YaikSolution s;
        // Multiples of 0.5 from -3 to 3 lie inside the range and far more than the tolerance
        // apart, so jitter can neither merge two configurations nor swap them.
        for (double& v : s)
            v = 0.5 * random.integer(-6, 6);
        distinct.push_back(s);
    }
    std::vector<YaikSolution> list;
    for (const YaikSolution& s : distinct) {
        for (int copy = 0; copy < 3; ++copy) {
            YaikSolution jittered = s;
            // Two copies differ by at most 0.8 of the tolerance, so they always merge; the third
            // copy is a full turn away and merges only after wrapping.
            for (double& v : jittered)
                v += random.uniform(-0.4, 0.4) * kTol + (copy == 2 ? 2 * M_PI : 0.0);
            list.push_back(jittered);
        }
    }
    std::vector<YaikSolution> reference;
    for (int round = 0; round < 20; ++round) {
        std::vector<YaikSolution> shuffled = list;
        std::shuffle(shuffled.begin(), shuffled.end(), random.engine());
        sortAndDeduplicateSolutions(shuffled, kTol);
        ASSERT_EQ(shuffled.size(), 12u);
        for (size_t i = 1; i < shuffled.size(); ++i) {
            size_t j = 0;
            // Skips the joints that agree within the tolerance; the first that does not must
            // increase. Reaching 6 would mean a duplicate was left.
            while (j < 6 && std::abs(shuffled[i][j] - shuffled[i - 1][j]) <= kTol)
                ++j;
            ASSERT_LT(j, 6u);
            EXPECT_LT(shuffled[i - 1][j], shuffled[i][j]);
        }
        for (size_t i = 0; i < shuffled.size(); ++i) {
            bool found = false;
            for (const YaikSolution& s : distinct)
                found = found || solutionsEqualWrapped(s, shuffled[i], kTol);
            EXPECT_TRUE(found);
            if (!reference.empty()) {
                // Compared with the tolerance, not exactly, because the shuffle decides which
                // jittered copy survives.
                EXPECT_TRUE(solutionsEqualWrapped(reference[i], shuffled[i], kTol));
            }
        }
        if (reference.empty())
            reference = shuffled;
    }
}

TEST(SortAndDeduplicateSolutions, NonFiniteSolutionsFollowUnmerged)
{
    YaikSolution bad = uniform(0.1);
    bad[2] = std::nan("");
    // NaN compares false both ways and has no place in the order, so these entries go behind the
    // finite ones, and both are kept though they are alike.
    std::vector<YaikSolution> list = {bad, uniform(0.5), bad, uniform(-0.5)};
    sortAndDeduplicateSolutions(list, kTol);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0], uniform(-0.5));
    EXPECT_EQ(list[1], uniform(0.5));
    EXPECT_TRUE(std::isnan(list[2][2]) && std::isnan(list[3][2]));
}

TEST(SolutionsEqual, ToleranceIsInclusiveAndNaNNeverEqual)
{
    const YaikSolution a = uniform(1.0);
    YaikSolution b = a;
    // 1.0, 1.25 and 0.25 are exact in binary, so the difference equals the tolerance without
    // rounding and tests the bound itself.
    b[3] += 0.25;
    EXPECT_TRUE(solutionsEqual(a, b, 0.25));
    EXPECT_FALSE(solutionsEqual(a, b, 0.2499));
    EXPECT_TRUE(solutionsEqualWrapped(uniform(M_PI), uniform(-M_PI), 1e-12));
    b[3] = std::nan("");
    EXPECT_FALSE(solutionsEqual(a, b, 1.0));
    EXPECT_FALSE(solutionsEqualWrapped(a, b, 1.0));
}

} // namespace
} // namespace orvo
