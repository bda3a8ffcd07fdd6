#include "generated_ik/raw/painting_six_axis_graph.h"

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "support/raw_graph_checks.h"
#include "support/raw_graph_probes.h"

namespace orvo::raw_ik {
namespace {

using Record = RawSolution<PaintingSixAxisGraph::kRecordSize>;
using Workspace = RawIkWorkspace<PaintingSixAxisGraph::kRecordSize>;
using Sample = test::PaintingSixAxisSample;
using Solver = Sample::Solver;
using test::describeJoints;

// Random poses with robot J4 drawn, or held at @p joint4 (J4 = 0 is raw theta4 = -pi/2, nothing
// special here): the drawn joints are among the candidates, a root yields at most four candidates,
// and each real root carries one verified solution, so poses have 4, 8 or 12 of them.
void expectPosesRecovered(unsigned seed, bool holdJoint4, double joint4)
{
    const Solver solver = Sample::create();
    const PaintingSixAxisGraph graph = test::paintingGraphOf(Sample::links());
    auto workspace = std::make_unique<Workspace>();
    test::Random random(seed);
    const int draws = 1000;
    int exact = 0;
    int four = 0;
    for (int n = 0; n < draws; ++n) {
        YaikSolution q = test::randomJoints(random);
        if (holdJoint4)
            q[3] = joint4;
        SCOPED_TRACE(describeJoints(q));
        const Eigen::Matrix4d target = solver.computeFk(q);
        const auto& raw = test::rawSolutionsOf(solver, target, *workspace);
        const test::NearestCandidate nearest = test::findNearestCandidate(solver, raw, q, target);
        EXPECT_LT(nearest.jointDistance, 0.05);
        EXPECT_LT(nearest.poseError, 1e-5);
        exact += nearest.jointDistance <= 1e-6 ? 1 : 0;
        EXPECT_LE(raw.size(), static_cast<std::size_t>(4 * test::countRoots(graph, solver.toRawTarget(target))));
        four += test::distinctVerifiedSolutions(solver, target, raw).size() == 4 ? 1 : 0;
    }
    EXPECT_GE(exact, draws * 98 / 100);
    EXPECT_GT(four, draws * 4 / 10);
}

TEST(PaintingSixAxisGraph, RoundTripRecoversEveryJointVector) { expectPosesRecovered(61, false, 0.0); }

TEST(PaintingSixAxisGraph, RoundTripWithJointFourAtZero) { expectPosesRecovered(62, true, 0.0); }

TEST(PaintingSixAxisGraph, NumericalSolutionsAreAmongTheGraphSolutions)
{
    test::expectNumericalSolutionsListed(Sample::create(), test::paintingSixAxisKdlChain(Sample::links()), 63);
}

// Robot J4 = -pi/2 is raw theta4 = -pi, a root at x = infinity: mostly a huge eigenvalue still
// gives +-pi, but when the widened leading coefficient comes out singular the target yields no
// candidate at all (the verified IK then keeps nothing and retries on a perturbed target).
TEST(PaintingSixAxisGraph, RootAtHalfTurnIsFoundOrLosesTheWholeTarget)
{
    const Solver solver = Sample::create();
    auto workspace = std::make_unique<Workspace>();
    test::Random random(64);
    const int draws = 400;
    int found = 0;
    for (int n = 0; n < draws; ++n) {
        YaikSolution q = test::randomJoints(random);
        q[3] = -kHalfPi;
        SCOPED_TRACE(describeJoints(q));
        const Eigen::Matrix4d target = solver.computeFk(q);
        const auto& raw = test::rawSolutionsOf(solver, target, *workspace);
        const test::NearestCandidate nearest = test::findNearestCandidate(solver, raw, q, target);
        const bool isFound = nearest.jointDistance < 0.05 && nearest.poseError < 1e-5;
        EXPECT_TRUE(isFound || raw.empty());
        found += isFound ? 1 : 0;
    }
    EXPECT_GE(found, draws - draws / 50);
}

// The point w on the axis of joint 1 with sigma * C4 = 0 leaves theta1 free: node 4 holds both
// theta3 candidates back, and they are returned as (0, 0, theta3, theta4, 0, 0).
TEST(PaintingSixAxisGraph, WristPointOnBaseAxisReturnsHeldBackRecords)
{
    const PaintingSixAxisGraph graph = test::paintingGraphOf(Sample::links());
    Eigen::Matrix4d rawTarget = Eigen::Matrix4d::Identity();
    rawTarget(2, 3) = graph.k4;
    Record record{};
    record[4] = kHalfPi;
    const std::vector<YaikSolution> live = test::runStepsFrom(graph, rawTarget, 2, record);
    ASSERT_EQ(live.size(), 2u);
    for (const YaikSolution& raw : live) {
        EXPECT_TRUE(std::isfinite(raw[2]));
        EXPECT_EQ(raw, (YaikSolution{0.0, 0.0, raw[2], kHalfPi, 0.0, 0.0}));
    }
}

// A target out of reach gives a negative discriminant at node 2: the record is not dropped, both
// branches take the same theta3 and go on.
TEST(PaintingSixAxisGraph, OutOfReachTargetGivesEqualBranches)
{
    const PaintingSixAxisGraph graph = test::paintingGraphOf(Sample::links());
    Eigen::Matrix4d rawTarget = Eigen::Matrix4d::Identity();
    rawTarget(0, 3) = 10.0;
    Record record{};
    record[4] = 0.4;
    const std::vector<YaikSolution> live = test::runStepsFrom(graph, rawTarget, 2, record);
    ASSERT_EQ(live.size(), 4u);
    for (const YaikSolution& raw : live)
        EXPECT_EQ(raw[2], live[0][2]);
}

TEST(PaintingSixAxisGraph, ArbitraryMatricesAreSafe) { test::expectArbitraryMatricesSafe(Sample::create(), 65); }

TEST(PaintingSixAxisGraph, WorkspaceReuseIsClean) { test::expectWorkspaceReuseIsClean(Sample::create(), 66); }

} // namespace
} // namespace orvo::raw_ik
