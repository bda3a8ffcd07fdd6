#include "generated_ik/raw/abb_crb_graph.h"

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "generated_ik/yaik_offset_wrist_abb_crb15000_10_1_52.h"
#include "support/raw_graph_checks.h"

namespace orvo::raw_ik {
namespace {

using Sample = test::AbbCrbSample;
using Solver = Sample::Solver;
using test::describeJoints;

class AbbCrbGraphTest : public ::testing::Test
{
protected:
    const Solver solver = Sample::create();
    std::unique_ptr<RawIkWorkspace<8>> workspace = std::make_unique<RawIkWorkspace<8>>();

    const std::vector<YaikSolution>& rawSolutions(const Eigen::Matrix4d& target)
    {
        return test::rawSolutionsOf(solver, target, *workspace);
    }
};

TEST_F(AbbCrbGraphTest, RoundTripRecoversEveryJointVector)
{
    const test::RoundTripCounts counts = test::expectRoundTrip(solver, 91, 2000);
    EXPECT_GE(counts.exact, counts.trials * 995 / 1000);
    // This geometry has 2 to 16 real solutions by pose (always an even number); 8 is the most common.
    EXPECT_GT(counts.eight, counts.trials * 6 / 10);
}

TEST_F(AbbCrbGraphTest, NumericalSolutionsAreAmongTheGraphSolutions)
{
    test::expectNumericalSolutionsListed(solver, test::offsetWristKdlChain(Sample::links()), 92);
}

TEST_F(AbbCrbGraphTest, AgreesWithTheShoulderOffsetGraphWithoutOffset)
{
    // The same arm through the other graph (θ1 before θ3) with its shoulder offset a1 = 0.
    const OffsetWristLinks l = Sample::links();
    const YaikOffsetWristAbbCrb15000_10_1_52 other(0.0, l.c2, l.a2, l.zF, l.c3, l.c4, l.c1);
    auto otherWorkspace = std::make_unique<RawIkWorkspace<8>>();
    test::Random random(93);
    for (int i = 0; i < 300; ++i) {
        const YaikSolution q = test::randomJoints(random);
        SCOPED_TRACE(describeJoints(q));
        const Eigen::Matrix4d target = solver.computeFk(q);
        ASSERT_LT((other.computeFk(q) - target).norm(), 1e-12);
        const auto mine = test::distinctVerifiedSolutions(solver, target, rawSolutions(target));
        const auto theirs = test::distinctVerifiedSolutions(other, target, test::rawSolutionsOf(other, target, *otherWorkspace));
        ASSERT_EQ(mine.size(), theirs.size());
        for (const YaikSolution& s : mine) {
            bool listed = false;
            for (const YaikSolution& t : theirs)
                listed = listed || test::wrappedDistance(s, t) < 1e-6;
            EXPECT_TRUE(listed) << describeJoints(s);
        }
    }
}

TEST_F(AbbCrbGraphTest, WristAtZeroOrHalfTurnIsSolved)
{
    // q4 = −π is raw θ4 = 0 (node 14), q4 = 0 is raw θ4 = π (node 17).
    test::Random random(94);
    for (double q4 : {-kPi, 0.0}) {
        for (int i = 0; i < 300; ++i) {
            YaikSolution q = test::randomJoints(random);
            q[3] = q4;
            SCOPED_TRACE(describeJoints(q));
            EXPECT_TRUE(test::containsJoints<Solver>(rawSolutions(solver.computeFk(q)), q));
        }
    }
}

TEST_F(AbbCrbGraphTest, RootJointAtHalfTurnIsFoundOrNothingIsReturned)
{
    // θ6 = π: the root at infinity (see the ABB CRB 15000 graph's test).
    test::Random random(95);
    for (int i = 0; i < 100; ++i) {
        YaikSolution q = test::randomJoints(random);
        q[5] = kPi;
        SCOPED_TRACE(describeJoints(q));
        const auto& raw = rawSolutions(solver.computeFk(q));
        EXPECT_TRUE(raw.empty() || test::containsJoints<Solver>(raw, q));
    }
}

TEST_F(AbbCrbGraphTest, StretchedArmIsSolved)
{
    // At full stretch the radicand of the elbow step is 0 up to rounding; taken as it is, about every
    // other such pose had records carrying NaN in θ3 and θ2 and lost its solution.
    const OffsetWristLinks l = Sample::links();
    test::Random random(96);
    int found = 0;
    const int trials = 200;
    for (int i = 0; i < trials; ++i) {
        YaikSolution q = test::randomJoints(random);
        q[2] = -std::atan2(l.c3, l.a2);
        SCOPED_TRACE(describeJoints(q));
        const auto& raw = rawSolutions(solver.computeFk(q));
        found += test::containsJoints<Solver>(raw, q, 1e-5) ? 1 : 0;
        for (const YaikSolution& s : raw)
            EXPECT_FALSE(std::isnan(s[2])) << describeJoints(s);
    }
    EXPECT_GE(found, trials * 99 / 100);
}

TEST_F(AbbCrbGraphTest, ArbitraryMatricesNeverThrowNorOverflow) { test::expectArbitraryMatricesSafe(solver, 97); }

TEST_F(AbbCrbGraphTest, ReusedWorkspaceGivesTheSameOutputAsAFreshOne) { test::expectWorkspaceReuseIsClean(solver, 98); }

} // namespace
} // namespace orvo::raw_ik
