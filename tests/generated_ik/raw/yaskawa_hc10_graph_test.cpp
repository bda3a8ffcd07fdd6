#include "generated_ik/raw/yaskawa_hc10_graph.h"

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "support/raw_graph_checks.h"
#include "support/raw_graph_probes.h"

namespace orvo::raw_ik {
namespace {

using Sample = test::YaskawaHC10Sample;
using Solver = Sample::Solver;
using test::describeJoints;

class YaskawaHC10GraphTest : public ::testing::Test
{
protected:
    const Solver solver = Sample::create();
    std::unique_ptr<RawIkWorkspace<7>> workspace = std::make_unique<RawIkWorkspace<7>>();

    const std::vector<YaikSolution>& rawSolutions(const Eigen::Matrix4d& target)
    {
        return test::rawSolutionsOf(solver, target, *workspace);
    }
};

TEST_F(YaskawaHC10GraphTest, RootPolynomialVanishesAtTheTrueJoints)
{
    const OffsetWristLinks l = Sample::links();
    // x = tan(θ3/2), tα = tan(θ4/2), tβ = tan(θ2/2).
    test::expectRootResidualVanishes(solver, YaskawaHC10Graph{l.c2, l.c3, l.y5, l.c4}, 2, 3, 1, 51);
}

TEST_F(YaskawaHC10GraphTest, RoundTripRecoversEveryJointVector)
{
    const test::RoundTripCounts counts = test::expectRoundTrip(solver, 52, 2000);
    EXPECT_GE(counts.exact, counts.trials * 995 / 1000);
    // This geometry has 4, 8, 12 or 16 real solutions by pose; 8 is by far the most common.
    EXPECT_GT(counts.eight, counts.trials * 7 / 10);
}

TEST_F(YaskawaHC10GraphTest, NumericalSolutionsAreAmongTheGraphSolutions)
{
    test::expectNumericalSolutionsListed(solver, test::offsetWristKdlChain(Sample::links()), 53);
}

TEST_F(YaskawaHC10GraphTest, ElbowAtRightAngleStopsAtTheFirstFilter)
{
    // θ3 = ±π/2 (q3 = ±π/2): the record of that root is held back with θ3 as its only slot.
    test::Random random(54);
    for (double q3 : {kHalfPi, -kHalfPi}) {
        YaikSolution q = test::randomJoints(random);
        q[2] = q3;
        SCOPED_TRACE(describeJoints(q));
        bool heldBack = false;
        for (const YaikSolution& s : rawSolutions(solver.computeFk(q)))
            heldBack = heldBack || (std::abs(s[2] - q3) < 1e-6 && s[0] == 0 && s[1] == 0 && s[3] == 0 && s[4] == 0 && s[5] == 0);
        EXPECT_TRUE(heldBack);
    }
}

TEST_F(YaskawaHC10GraphTest, WristAtZeroOrHalfTurnTakesItsOwnBranchAndStillSolves)
{
    // Raw θ4 = 0 is q4 = −π, θ4 = π is q4 = 0; joints 2, 3 and 5 are then parallel. At q4 = ±π/2 the
    // arcsine argument of θ4 is ±1 and comes out just beyond it through rounding.
    test::Random random(55);
    for (double q4 : {-kPi, 0.0, kHalfPi, -kHalfPi}) {
        const int draws = 200;
        int recovered = 0;
        for (int i = 0; i < draws; ++i) {
            YaikSolution q = test::randomJoints(random);
            q[3] = q4;
            SCOPED_TRACE(describeJoints(q));
            const Eigen::Matrix4d target = solver.computeFk(q);
            const test::NearestCandidate nearest = test::findNearestCandidate(solver, rawSolutions(target), q, target);
            recovered += nearest.jointDistance < 1e-3 && nearest.poseError < 1e-6 ? 1 : 0;
        }
        // Measured over 1000 poses: all at q4 = 0 and −π; 987 to 990 at ±π/2, where θ3 is a double
        // root (before taking the rounded argument as ±1: about half).
        EXPECT_GE(recovered, draws * 98 / 100) << "q4 = " << q4;
    }
}

TEST(YaskawaHC10Graph, WristBesideZeroOrHalfTurnIsFoundFromTheExactBranch)
{
    const int draws = 100;
    EXPECT_EQ(test::countWristBesideItsBranchValuesRecovered<Sample>(58, draws), 9 * draws);
}

TEST_F(YaskawaHC10GraphTest, ArbitraryMatricesNeverThrowNorOverflow) { test::expectArbitraryMatricesSafe(solver, 56); }

TEST_F(YaskawaHC10GraphTest, ReusedWorkspaceGivesTheSameOutputAsAFreshOne) { test::expectWorkspaceReuseIsClean(solver, 57); }

TEST_F(YaskawaHC10GraphTest, UnreachableTargetHasNoVerifiedSolution)
{
    Eigen::Matrix4d target = Eigen::Matrix4d::Identity();
    target.topRightCorner<3, 1>() << 3.0, -2.0, 1.5;
    EXPECT_TRUE(test::distinctVerifiedSolutions(solver, target, rawSolutions(target), 1e-6).empty());
}

} // namespace
} // namespace orvo::raw_ik
