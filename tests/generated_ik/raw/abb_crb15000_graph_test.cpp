#include "generated_ik/raw/abb_crb15000_graph.h"

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "support/raw_graph_checks.h"

namespace orvo::raw_ik {
namespace {

using Sample = test::AbbCrb15000Sample;
using Solver = Sample::Solver;
using test::describeJoints;

class AbbCrb15000GraphTest : public ::testing::Test
{
protected:
    const Solver solver = Sample::create();
    std::unique_ptr<RawIkWorkspace<8>> workspace = std::make_unique<RawIkWorkspace<8>>();

    const std::vector<YaikSolution>& rawSolutions(const Eigen::Matrix4d& target)
    {
        return test::rawSolutionsOf(solver, target, *workspace);
    }
};

TEST_F(AbbCrb15000GraphTest, RoundTripRecoversEveryJointVector)
{
    const test::RoundTripCounts counts = test::expectRoundTrip(solver, 81, 2000);
    EXPECT_GE(counts.exact, counts.trials * 995 / 1000);
    // This geometry has 2 to 16 real solutions by pose (always an even number); 8 is the most common.
    EXPECT_GT(counts.eight, counts.trials * 55 / 100);
}

TEST_F(AbbCrb15000GraphTest, NumericalSolutionsAreAmongTheGraphSolutions)
{
    test::expectNumericalSolutionsListed(solver, test::offsetWristKdlChain(Sample::links()), 82);
}

TEST_F(AbbCrb15000GraphTest, WristAtZeroOrHalfTurnIsSolved)
{
    // q4 = −π is raw θ4 = 0 (node 14), q4 = 0 is raw θ4 = π (node 17): joints 2, 3 and 5 parallel.
    // The arccosine argument of node 4 is ±1 there and often comes out a rounding beyond it.
    test::Random random(83);
    for (double q4 : {-kPi, 0.0}) {
        for (int i = 0; i < 300; ++i) {
            YaikSolution q = test::randomJoints(random);
            q[3] = q4;
            SCOPED_TRACE(describeJoints(q));
            EXPECT_TRUE(test::containsJoints<Solver>(rawSolutions(solver.computeFk(q)), q));
        }
    }
}

TEST_F(AbbCrb15000GraphTest, FoldedElbowWithTurnedWristTakesItsSpecialBranch)
{
    // The sample's c3/a2 is the tangent of β the graph was made for: at θ3 = π − β the wrist point
    // lies on the upper arm's line and nodes 22 and 23 find θ2 and θ5.
    const double beta = std::atan(0.637 / 0.11);
    test::Random random(84);
    for (int i = 0; i < 50; ++i) {
        YaikSolution q = test::randomJoints(random);
        q[2] = kPi - beta;
        q[3] = 0.0;
        SCOPED_TRACE(describeJoints(q));
        EXPECT_TRUE(test::containsJoints<Solver>(rawSolutions(solver.computeFk(q)), q));
    }
}

TEST_F(AbbCrb15000GraphTest, RootJointAtHalfTurnIsFoundOrNothingIsReturned)
{
    // θ6 = π is the root x = tan(θ6/2) at infinity: the leading coefficient is singular up to
    // rounding, so the root comes out as a huge eigenvalue and the other roots lose their accuracy.
    // The graph then yields that one solution (or none, so the caller's retry runs).
    test::Random random(85);
    for (int i = 0; i < 100; ++i) {
        YaikSolution q = test::randomJoints(random);
        q[5] = kPi;
        SCOPED_TRACE(describeJoints(q));
        const auto& raw = rawSolutions(solver.computeFk(q));
        EXPECT_TRUE(raw.empty() || test::containsJoints<Solver>(raw, q));
    }
}

TEST_F(AbbCrb15000GraphTest, ZeroUpperArmGivesNoSolution)
{
    const Solver degenerate(0.15, 0.0, 0.11, 0.08, 0.637, 0.101, 0.4);
    test::Random random(86);
    degenerate.computeRawIk(degenerate.toRawTarget(degenerate.computeFk(test::randomJoints(random))), *workspace);
    EXPECT_TRUE(workspace->output.empty());
}

TEST_F(AbbCrb15000GraphTest, ArbitraryMatricesNeverThrowNorOverflow) { test::expectArbitraryMatricesSafe(solver, 87); }

TEST_F(AbbCrb15000GraphTest, ReusedWorkspaceGivesTheSameOutputAsAFreshOne) { test::expectWorkspaceReuseIsClean(solver, 88); }

TEST_F(AbbCrb15000GraphTest, UnreachableTargetHasNoVerifiedSolution)
{
    Eigen::Matrix4d target = Eigen::Matrix4d::Identity();
    target.topRightCorner<3, 1>() << 3.0, -2.0, 1.5;
    EXPECT_TRUE(test::distinctVerifiedSolutions(solver, target, rawSolutions(target), 1e-6).empty());
}

} // namespace
} // namespace orvo::raw_ik
