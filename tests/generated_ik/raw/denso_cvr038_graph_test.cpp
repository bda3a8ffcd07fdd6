#include "generated_ik/raw/denso_cvr038_graph.h"

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "support/raw_graph_checks.h"

namespace orvo::raw_ik {
namespace {

using Sample = test::DensoCVR038Sample;
using Solver = Sample::Solver;
using test::describeJoints;

class DensoCVR038GraphTest : public ::testing::Test
{
protected:
    const Solver solver = Sample::create();
    std::unique_ptr<RawIkWorkspace<8>> workspace = std::make_unique<RawIkWorkspace<8>>();

    const std::vector<YaikSolution>& rawSolutions(const Eigen::Matrix4d& target)
    {
        return test::rawSolutionsOf(solver, target, *workspace);
    }
};

TEST_F(DensoCVR038GraphTest, RoundTripRecoversEveryJointVector)
{
    const test::RoundTripCounts counts = test::expectRoundTrip(solver, 111, 2000);
    EXPECT_GE(counts.exact, counts.trials * 995 / 1000);
    // This geometry has 2 to 12 real solutions by pose; 8 is by far the most common.
    EXPECT_GT(counts.eight, counts.trials * 7 / 10);
}

TEST_F(DensoCVR038GraphTest, NumericalSolutionsAreAmongTheGraphSolutions)
{
    test::expectNumericalSolutionsListed(solver, test::offsetWristKdlChain(Sample::links()), 112);
}

TEST_F(DensoCVR038GraphTest, WristAtZeroOrHalfTurnIsCompleted)
{
    // q4 = −π is raw θ4 = 0, q4 = 0 (the usual J4 = 0) is raw θ4 = π: joints 2, 3 and 5 are
    // parallel, and besides θ6 their branch finds θ3, θ2 and θ5 from the wrist point.
    test::Random random(113);
    for (double q4 : {-kPi, 0.0}) {
        int found = 0;
        const int trials = 300;
        for (int i = 0; i < trials; ++i) {
            YaikSolution q = test::randomJoints(random);
            q[3] = q4;
            SCOPED_TRACE(describeJoints(q));
            found += test::containsJoints<Solver>(rawSolutions(solver.computeFk(q)), q) ? 1 : 0;
        }
        // θ4 comes from an arccosine at ±1, where a root error of 1e-11 moves it by 1e-5.
        EXPECT_GE(found, trials * 99 / 100);
    }
}

TEST_F(DensoCVR038GraphTest, RootJointAtHalfTurnIsFoundOrNothingIsReturned)
{
    // θ1 = π is the root x = tan(θ1/2) at infinity: the leading coefficient is singular up to
    // rounding, so the root comes out as a huge eigenvalue and the other roots lose their accuracy.
    test::Random random(114);
    for (int i = 0; i < 100; ++i) {
        YaikSolution q = test::randomJoints(random);
        q[0] = kPi;
        SCOPED_TRACE(describeJoints(q));
        const auto& raw = rawSolutions(solver.computeFk(q));
        EXPECT_TRUE(raw.empty() || test::containsJoints<Solver>(raw, q));
    }
}

TEST_F(DensoCVR038GraphTest, ArbitraryMatricesNeverThrowNorOverflow) { test::expectArbitraryMatricesSafe(solver, 115); }

TEST_F(DensoCVR038GraphTest, ReusedWorkspaceGivesTheSameOutputAsAFreshOne) { test::expectWorkspaceReuseIsClean(solver, 116); }

TEST_F(DensoCVR038GraphTest, UnreachableTargetHasNoVerifiedSolution)
{
    Eigen::Matrix4d target = Eigen::Matrix4d::Identity();
    target.topRightCorner<3, 1>() << 1.0, -0.5, 0.4;
    EXPECT_TRUE(test::distinctVerifiedSolutions(solver, target, rawSolutions(target), 1e-6).empty());
}

} // namespace
} // namespace orvo::raw_ik
