#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "generated_ik/raw/painting_six_axis_graph.h"
#include "support/random.h"
#include "support/raw_ik_round_trip.h"
#include "support/yaik_samples.h"

namespace orvo {
namespace {

using Record = raw_ik::RawSolution<raw_ik::PaintingSixAxisGraph::kRecordSize>;
using Solver = YaikRobotPaintingSixAxis;

std::string describe(const YaikSolution& q)
{
    return ::testing::PrintToString(std::vector<double>(q.begin(), q.end()));
}

// Random poses with robot J4 drawn, or fixed at @p joint4 when given: the drawn joints are among
// the candidates (a near-double root makes a few of them coarse, but close enough for the verified
// IK's refinement), and a root yields at most four candidates.
void expectPosesRecovered(unsigned seed, bool fixJoint4, double joint4)
{
    const Solver solver = test::PaintingSixAxisSample::create();
    const raw_ik::PaintingSixAxisGraph graph = test::paintingGraphOf(test::PaintingSixAxisSample::links());
    raw_ik::RawIkWorkspace<raw_ik::PaintingSixAxisGraph::kRecordSize> workspace;
    test::Random random(seed);
    const int draws = 1000;
    int exact = 0;
    for (int n = 0; n < draws; ++n) {
        YaikSolution q = test::randomJoints(random);
        if (fixJoint4)
            q[3] = joint4;
        SCOPED_TRACE("q = " + describe(q));
        const Eigen::Matrix4d target = solver.computeFk(q);
        const Eigen::Matrix4d rawTarget = solver.toRawTarget(target);
        solver.computeRawIk(rawTarget, workspace);
        const test::NearestCandidate nearest = test::findNearestCandidate(solver, workspace.output, q, target);
        EXPECT_LT(nearest.jointDistance, 0.05);
        EXPECT_LT(nearest.poseError, 1e-5);
        exact += nearest.jointDistance < 1e-6 ? 1 : 0;
        EXPECT_LE(workspace.output.size(), static_cast<std::size_t>(4 * test::countRoots(graph, rawTarget)));
    }
    EXPECT_GE(exact, draws - draws / 50);
}

TEST(PaintingSixAxisGraph, RecoversRandomPoses) { expectPosesRecovered(61, false, 0.0); }

// Robot J4 = 0 is raw theta4 = -pi/2: nothing special for this graph.
TEST(PaintingSixAxisGraph, RecoversPosesWithJointFourAtZero) { expectPosesRecovered(62, true, 0.0); }

// Robot J4 = -pi/2 is raw theta4 = -pi, a root at x = infinity: mostly a huge eigenvalue still
// gives +-pi, but when the widened leading coefficient comes out singular the target yields no
// candidate at all (the verified IK then keeps nothing and retries on a perturbed target).
TEST(PaintingSixAxisGraph, RootAtHalfTurnIsFoundOrLosesTheWholeTarget)
{
    const Solver solver = test::PaintingSixAxisSample::create();
    raw_ik::RawIkWorkspace<raw_ik::PaintingSixAxisGraph::kRecordSize> workspace;
    test::Random random(63);
    const int draws = 400;
    int found = 0;
    for (int n = 0; n < draws; ++n) {
        YaikSolution q = test::randomJoints(random);
        q[3] = -M_PI / 2;
        SCOPED_TRACE("q = " + describe(q));
        const Eigen::Matrix4d target = solver.computeFk(q);
        solver.computeRawIk(solver.toRawTarget(target), workspace);
        const test::NearestCandidate nearest = test::findNearestCandidate(solver, workspace.output, q, target);
        const bool isFound = nearest.jointDistance < 0.05 && nearest.poseError < 1e-5;
        EXPECT_TRUE(isFound || workspace.output.empty());
        found += isFound ? 1 : 0;
    }
    EXPECT_GE(found, draws - draws / 50);
}

// The point w on the axis of joint 1 with sigma * C4 = 0 leaves theta1 free: node 4 holds both
// theta3 candidates back, and they are returned as (0, 0, theta3, theta4, 0, 0).
TEST(PaintingSixAxisGraph, WristPointOnBaseAxisReturnsHeldBackRecords)
{
    const raw_ik::PaintingSixAxisGraph graph = test::paintingGraphOf(test::PaintingSixAxisSample::links());
    Eigen::Matrix4d rawTarget = Eigen::Matrix4d::Identity();
    rawTarget(2, 3) = graph.k4;
    Record record{};
    record[4] = M_PI / 2;
    const std::vector<Record> live = test::runStepsFrom(graph, rawTarget, 2, record);
    ASSERT_EQ(live.size(), 2u);
    for (const Record& r : live) {
        const YaikSolution raw = test::toRawJoints<raw_ik::PaintingSixAxisGraph>(r);
        EXPECT_EQ(raw[0], 0.0);
        EXPECT_EQ(raw[1], 0.0);
        EXPECT_TRUE(std::isfinite(raw[2]));
        EXPECT_EQ(raw[3], M_PI / 2);
        EXPECT_EQ(raw[4], 0.0);
        EXPECT_EQ(raw[5], 0.0);
    }
}

// A target out of reach gives a negative discriminant at node 2: the record is not dropped, both
// branches take the same theta3 and go on.
TEST(PaintingSixAxisGraph, OutOfReachTargetGivesEqualBranches)
{
    const raw_ik::PaintingSixAxisGraph graph = test::paintingGraphOf(test::PaintingSixAxisSample::links());
    Eigen::Matrix4d rawTarget = Eigen::Matrix4d::Identity();
    rawTarget(0, 3) = 10.0;
    Record record{};
    record[4] = 0.4;
    const std::vector<Record> live = test::runStepsFrom(graph, rawTarget, 2, record);
    ASSERT_EQ(live.size(), 4u);
    for (const Record& r : live)
        EXPECT_EQ(r[3], live[0][3]);
}

} // namespace
} // namespace orvo
