/*
 * Runs the Denso Pro 1300 graph on poses made from known joints and checks that those joints come
 * back among the raw solutions. Random poses are complemented by poses at the wrist and elbow
 * values where the graph has its own branches or steps. Two independent references back this up: a
 * numerical solver on a KDL chain, and the Yaskawa HC10 graph, which must agree once the shoulder
 * offset is zero.
 */
#include "generated_ik/raw/denso_pro1300_graph.h"

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "support/raw_graph_checks.h"
#include "support/raw_graph_probes.h"

namespace orvo::raw_ik {
namespace {

using Sample = test::DensoPro1300Sample;
using Solver = Sample::Solver;
using test::describeJoints;

// GoogleTest builds a new fixture for each TEST_F, so no workspace content passes from one test to
// the next.
class DensoPro1300GraphTest : public ::testing::Test
{
protected:
    const Solver solver = Sample::create();
    std::unique_ptr<RawIkWorkspace<7>> workspace = std::make_unique<RawIkWorkspace<7>>();

    // Calls within one test share the fixture's workspace; use the returned reference before
    // making the next call.
    const std::vector<YaikSolution>& rawSolutions(const Eigen::Matrix4d& target)
    {
        return test::rawSolutionsOf(solver, target, *workspace);
    }
};

TEST_F(DensoPro1300GraphTest, RootPolynomialVanishesAtTheTrueJoints)
{
    // The arguments 2, 3, 1 below are the zero-based joints behind x, tα and tβ.
    const OffsetWristLinks l = Sample::links();
    // x = tan(θ3/2), tα = tan(θ4/2), tβ = tan(θ2/2).
    test::expectRootResidualVanishes(solver, DensoPro1300Graph{l.c2, l.b, l.c3, l.y5, l.c4}, 2, 3, 1, 61);
}

TEST_F(DensoPro1300GraphTest, RoundTripRecoversEveryJointVector)
{
    const test::RoundTripCounts counts = test::expectRoundTrip(solver, 62, 2000);
    // For 2000 trials the limit is 1990, which leaves room for ten misses.
    EXPECT_GE(counts.exact, counts.trials * 995 / 1000);
    // This geometry has 4, 8, 12 or 16 real solutions by pose; 8 is by far the most common.
    EXPECT_GT(counts.eight, counts.trials * 7 / 10);
}

TEST_F(DensoPro1300GraphTest, NumericalSolutionsAreAmongTheGraphSolutions)
{
    test::expectNumericalSolutionsListed(solver, test::offsetWristKdlChain(Sample::links()), 63);
}

TEST_F(DensoPro1300GraphTest, WithoutShoulderOffsetAgreesWithTheHC10Graph)
{
    const OffsetWristLinks l = Sample::links();
    // The second argument is the shoulder offset b, set to zero here; the HC10 constructor has no
    // such argument.
    const YaikOffsetWristDensoPro1300 pro(l.c2, 0.0, l.c3, l.y5, l.c4, l.c1);
    const YaikOffsetWristYaskawaHC10 hc10(l.c2, l.c3, l.y5, l.c4, l.c1);
    auto hc10Workspace = std::make_unique<RawIkWorkspace<7>>();
    test::Random random(64);
    for (int i = 0; i < 300; ++i) {
        const YaikSolution q = test::randomJoints(random);
        SCOPED_TRACE(describeJoints(q));
        const Eigen::Matrix4d target = pro.computeFk(q);
        // Comparing solutions makes sense only if both solvers describe the same arm, so this is
        // asserted first.
        ASSERT_TRUE(target.isApprox(hc10.computeFk(q), 1e-14));
        const auto fromPro = test::distinctVerifiedSolutions(pro, target, test::rawSolutionsOf(pro, target, *workspace));
        const auto fromHc10 = test::distinctVerifiedSolutions(hc10, target, test::rawSolutionsOf(hc10, target, *hc10Workspace));
        // With equal counts of distinct solutions, searching in one direction is enough to match
        // the two sets.
        ASSERT_EQ(fromPro.size(), fromHc10.size());
        for (const YaikSolution& s : fromPro) {
            bool listed = false;
            for (const YaikSolution& h : fromHc10)
                listed = listed || test::wrappedDistance(s, h) < 1e-6;
            EXPECT_TRUE(listed) << describeJoints(s);
        }
    }
}

TEST_F(DensoPro1300GraphTest, WristAtZeroOrHalfTurnTakesItsOwnBranchAndStillSolves)
{
    // q4 = 0 is raw θ4 = π, which the θ4 step gives as −π in about every other pose.
    test::Random random(65);
    for (double q4 : {-kPi, 0.0}) {
        const int draws = 200;
        int recovered = 0;
        for (int i = 0; i < draws; ++i) {
            YaikSolution q = test::randomJoints(random);
            q[3] = q4;
            SCOPED_TRACE(describeJoints(q));
            const Eigen::Matrix4d target = solver.computeFk(q);
            const test::NearestCandidate nearest = test::findNearestCandidate(solver, rawSolutions(target), q, target);
            // Both limits must hold: a candidate close in joint space still has to reproduce the
            // pose.
            recovered += nearest.jointDistance < 1e-3 && nearest.poseError < 1e-6 ? 1 : 0;
        }
        // Measured over 1000 poses: 998 and 999 (before −π counted as a half turn: half at q4 = 0).
        EXPECT_GE(recovered, draws * 99 / 100) << "q4 = " << q4;
    }
}

TEST_F(DensoPro1300GraphTest, ElbowAtRightAngleIsSolvedWithoutAFilter)
{
    // Unlike the HC10 graph, θ3 = ±π/2 goes on to the square-root step of θ4.
    test::Random random(66);
    for (double q3 : {kHalfPi, -kHalfPi}) {
        for (int i = 0; i < 10; ++i) {
            YaikSolution q = test::randomJoints(random);
            q[2] = q3;
            SCOPED_TRACE(describeJoints(q));
            EXPECT_TRUE(test::containsJoints<Solver>(rawSolutions(solver.computeFk(q)), q, 1e-5));
        }
    }
}

// This is a plain TEST, so it needs a suite name other than the fixture's; GoogleTest rejects a
// suite that mixes TEST and TEST_F.
TEST(DensoPro1300Graph, WristBesideZeroOrHalfTurnIsFoundFromTheExactBranch)
{
    const int draws = 100;
    // Nine recoveries are expected per draw, 900 in total, with no miss allowed.
    EXPECT_EQ(test::countWristBesideItsBranchValuesRecovered<Sample>(69, draws), 9 * draws);
}

TEST_F(DensoPro1300GraphTest, ArbitraryMatricesNeverThrowNorOverflow) { test::expectArbitraryMatricesSafe(solver, 67); }

TEST_F(DensoPro1300GraphTest, ReusedWorkspaceGivesTheSameOutputAsAFreshOne) { test::expectWorkspaceReuseIsClean(solver, 68); }

} // namespace
} // namespace orvo::raw_ik
