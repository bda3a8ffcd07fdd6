#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "generated_ik/raw/rokae_sr_graph.h"
#include "support/random.h"
#include "support/raw_ik_round_trip.h"
#include "support/yaik_samples.h"

namespace orvo {
namespace {

using Record = raw_ik::RawSolution<raw_ik::RokaeSRGraph::kRecordSize>;

std::string describe(const YaikSolution& q)
{
    return ::testing::PrintToString(std::vector<double>(q.begin(), q.end()));
}

// Random poses: the drawn joints are among the candidates (a near-double root makes a few of them
// coarse, but close enough for the verified IK's refinement). A root yields at most eight
// candidates (fewer when a spurious root fails an arccosine), so even sixteen roots fit the queue
// and each gives its verified solution.
template <class Sample>
void expectRandomPosesRecovered(const raw_ik::RokaeSRTilt& tilt, unsigned seed)
{
    const typename Sample::Solver solver = Sample::create();
    const raw_ik::RokaeSRGraph graph = test::rokaeSRGraphOf<Sample>(tilt);
    raw_ik::RawIkWorkspace<raw_ik::RokaeSRGraph::kRecordSize> workspace;
    test::Random random(seed);
    const int draws = 1000;
    int exact = 0;
    int fullQueues = 0;
    for (int n = 0; n < draws; ++n) {
        const YaikSolution q = test::randomJoints(random);
        SCOPED_TRACE("q = " + describe(q));
        const Eigen::Matrix4d target = solver.computeFk(q);
        const Eigen::Matrix4d rawTarget = solver.toRawTarget(target);
        solver.computeRawIk(rawTarget, workspace);

        const test::NearestCandidate nearest = test::findNearestCandidate(solver, workspace.output, q, target);
        EXPECT_LT(nearest.jointDistance, 0.05);
        EXPECT_LT(nearest.poseError, 1e-5);
        exact += nearest.jointDistance < 1e-6 ? 1 : 0;

        const int roots = test::countRoots(graph, rawTarget);
        EXPECT_LE(workspace.output.size(), static_cast<std::size_t>(8 * roots));
        if (roots == raw_ik::kMaxTangentRoots) {
            ++fullQueues;
            EXPECT_EQ(test::findVerifiedCandidates(solver, workspace.output, target, 1e-10).size(), 16u);
        }
    }
    EXPECT_GE(exact, draws - draws / 100);
    EXPECT_GT(fullQueues, 0) << "no draw had sixteen roots";
}

TEST(RokaeSRGraph, RecoversRandomPosesOfSR3) { expectRandomPosesRecovered<test::RokaeSR3Sample>(raw_ik::kRokaeSR3Tilt, 21); }

TEST(RokaeSRGraph, RecoversRandomPosesOfSR4) { expectRandomPosesRecovered<test::RokaeSR4Sample>(raw_ik::kRokaeSR4Tilt, 22); }

// The branches for q4 = 0 or pi and for the stretched (q3 = pi - K) or folded (q3 = 2 pi - K) arm,
// fed exact joints at the q4 dispatch: the drawn joints come out exactly, among 1, 2 or 4 records.
template <class Sample>
void expectSpecialBranchesExact(const raw_ik::RokaeSRTilt& tilt)
{
    const typename Sample::Solver solver = Sample::create();
    const raw_ik::RokaeSRGraph graph = test::rokaeSRGraphOf<Sample>(tilt);
    struct Case
    {
        double q4;
        double q3;
        std::size_t records;
    };
    const Case cases[] = {
        {0.0, 0.7, 1},           {0.0, M_PI - tilt.k, 2},  {0.0, 2 * M_PI - tilt.k, 4},
        {M_PI, 0.7, 1},          {M_PI, M_PI - tilt.k, 2}, {M_PI, 2 * M_PI - tilt.k, 4},
        {0.9, M_PI - tilt.k, 2}, // not special in q4: the general branch's two q5 values
    };
    test::Random random(5);
    for (const Case& c : cases) {
        for (int n = 0; n < 50; ++n) {
            YaikSolution raw = test::randomJoints(random);
            raw[3] = c.q4;
            raw[2] = c.q3;
            SCOPED_TRACE("raw joints = " + describe(raw));
            const Eigen::Matrix4d target = solver.computeFk(test::toRobotJoints<typename Sample::Solver>(raw));
            Record record{};
            record[0] = raw[0];
            record[4] = raw[2];
            record[5] = raw[3];
            const std::vector<Record> live = test::runStepsFrom(graph, solver.toRawTarget(target), 6, record);
            EXPECT_EQ(live.size(), c.records);
            std::vector<YaikSolution> output;
            for (const Record& r : live)
                output.push_back(test::toRawJoints<raw_ik::RokaeSRGraph>(r));
            const test::NearestCandidate nearest =
                test::findNearestCandidate(solver, output, test::toRobotJoints<typename Sample::Solver>(raw), target);
            EXPECT_LT(nearest.jointDistance, 1e-9);
            EXPECT_LT(nearest.poseError, 1e-20);
        }
    }
}

TEST(RokaeSRGraph, SpecialBranchesOfSR3SolveExactJoints) { expectSpecialBranchesExact<test::RokaeSR3Sample>(raw_ik::kRokaeSR3Tilt); }

TEST(RokaeSRGraph, SpecialBranchesOfSR4SolveExactJoints) { expectSpecialBranchesExact<test::RokaeSR4Sample>(raw_ik::kRokaeSR4Tilt); }

// Robot J4 = 0 is raw q4 = pi: the two q4 branches meet, q1 is a double root known to about 1e-8,
// and the arccosine argument of node 2 lands on either side of -1. Outside, the candidate is
// dropped (arguments beyond 1 are never clamped in the graphs), so only part of these poses come
// back exactly; the others must come from the verified IK's perturbed retry. Other solutions of
// the pose are still returned.
template <class Sample>
void expectJointFourAtZeroPartlyRecovered(unsigned seed)
{
    const typename Sample::Solver solver = Sample::create();
    raw_ik::RawIkWorkspace<raw_ik::RokaeSRGraph::kRecordSize> workspace;
    test::Random random(seed);
    const int draws = 300;
    int recovered = 0;
    for (int n = 0; n < draws; ++n) {
        YaikSolution q = test::randomJoints(random);
        q[3] = 0.0;
        SCOPED_TRACE("q = " + describe(q));
        const Eigen::Matrix4d target = solver.computeFk(q);
        solver.computeRawIk(solver.toRawTarget(target), workspace);
        EXPECT_FALSE(test::findVerifiedCandidates(solver, workspace.output, target, 1e-6).empty());
        const test::NearestCandidate nearest = test::findNearestCandidate(solver, workspace.output, q, target);
        recovered += nearest.jointDistance < 1e-3 && nearest.poseError < 1e-6 ? 1 : 0;
    }
    EXPECT_GT(recovered, draws / 2);
    EXPECT_LT(recovered, draws);
}

TEST(RokaeSRGraph, JointFourAtZeroOfSR3IsPartlyRecovered)
{
    expectJointFourAtZeroPartlyRecovered<test::RokaeSR3Sample>(31);
}

TEST(RokaeSRGraph, JointFourAtZeroOfSR4IsPartlyRecovered)
{
    expectJointFourAtZeroPartlyRecovered<test::RokaeSR4Sample>(32);
}

// Raw q1 = pi is a root at x = infinity: mostly a huge eigenvalue still gives +-pi, but when the
// widened leading coefficient comes out singular the target yields no candidate at all (the
// verified IK then keeps nothing and retries on a perturbed target).
TEST(RokaeSRGraph, RootAtHalfTurnIsFoundOrLosesTheWholeTarget)
{
    const test::RokaeSR3Sample::Solver solver = test::RokaeSR3Sample::create();
    raw_ik::RawIkWorkspace<raw_ik::RokaeSRGraph::kRecordSize> workspace;
    test::Random random(41);
    const int draws = 400;
    int found = 0;
    for (int n = 0; n < draws; ++n) {
        YaikSolution q = test::randomJoints(random);
        q[0] = M_PI;
        SCOPED_TRACE("q = " + describe(q));
        const Eigen::Matrix4d target = solver.computeFk(q);
        solver.computeRawIk(solver.toRawTarget(target), workspace);
        const bool isFound = test::findNearestCandidate(solver, workspace.output, q, target).jointDistance < 1e-6;
        EXPECT_TRUE(isFound || workspace.output.empty());
        found += isFound ? 1 : 0;
    }
    EXPECT_GE(found, draws - draws / 50);
}

// SR3 and SR4 differ only in the tilt constants: on the same raw target with the same link
// constants the two graphs return the same candidates, bit for bit, unless a tilt branch is taken.
TEST(RokaeSRGraph, SR3AndSR4AgreeOnGenericTargets)
{
    const test::RokaeSR3Sample::Solver solver = test::RokaeSR3Sample::create();
    raw_ik::RokaeSRGraph sr3 = test::rokaeSRGraphOf<test::RokaeSR3Sample>(raw_ik::kRokaeSR3Tilt);
    raw_ik::RokaeSRGraph sr4 = sr3;
    sr4.tilt = raw_ik::kRokaeSR4Tilt;
    raw_ik::RawIkWorkspace<raw_ik::RokaeSRGraph::kRecordSize> first, second;
    test::Random random(51);
    for (int n = 0; n < 200; ++n) {
        const YaikSolution q = test::randomJoints(random);
        SCOPED_TRACE("q = " + describe(q));
        const Eigen::Matrix4d rawTarget = solver.toRawTarget(solver.computeFk(q));
        raw_ik::computeRawIk(sr3, rawTarget, first);
        raw_ik::computeRawIk(sr4, rawTarget, second);
        ASSERT_FALSE(first.output.empty());
        EXPECT_EQ(first.output, second.output);
    }
}

// At q4 = 0 with q3 = pi - K of SR3, SR3 takes its stretched-arm branch (two q2 candidates) and SR4,
// whose K differs, the general one (one candidate); both recover the joints.
TEST(RokaeSRGraph, TiltConstantsChooseTheArmBranch)
{
    const test::RokaeSR3Sample::Solver solver = test::RokaeSR3Sample::create();
    raw_ik::RokaeSRGraph sr3 = test::rokaeSRGraphOf<test::RokaeSR3Sample>(raw_ik::kRokaeSR3Tilt);
    raw_ik::RokaeSRGraph sr4 = sr3;
    sr4.tilt = raw_ik::kRokaeSR4Tilt;
    const YaikSolution raw = {0.4, -0.3, M_PI - raw_ik::kRokaeSR3Tilt.k, 0.0, 0.8, -1.1};
    const YaikSolution q = test::toRobotJoints<test::RokaeSR3Sample::Solver>(raw);
    const Eigen::Matrix4d target = solver.computeFk(q);
    Record record{};
    record[0] = raw[0];
    record[4] = raw[2];
    record[5] = raw[3];
    for (const auto& [graph, records] : {std::make_pair(sr3, 2u), std::make_pair(sr4, 1u)}) {
        const std::vector<Record> live = test::runStepsFrom(graph, solver.toRawTarget(target), 6, record);
        EXPECT_EQ(live.size(), records);
        std::vector<YaikSolution> output;
        for (const Record& r : live)
            output.push_back(test::toRawJoints<raw_ik::RokaeSRGraph>(r));
        EXPECT_LT(test::findNearestCandidate(solver, output, q, target).jointDistance, 1e-9);
    }
}

// A target on the base axis (pz = 0 and no horizontal reach) leaves q2 + q3 free: node 8 holds the
// record back, and it is returned with q2 and q6 unset.
TEST(RokaeSRGraph, TargetOnBaseAxisReturnsHeldBackRecords)
{
    const raw_ik::RokaeSRGraph graph = test::rokaeSRGraphOf<test::RokaeSR3Sample>(raw_ik::kRokaeSR3Tilt);
    Record record{};
    record[0] = 0.3;
    record[4] = 0.5;
    record[5] = 1.0;
    const std::vector<Record> live = test::runStepsFrom(graph, Eigen::Matrix4d::Identity(), 6, record);
    ASSERT_EQ(live.size(), 2u);
    for (const Record& r : live) {
        const YaikSolution raw = test::toRawJoints<raw_ik::RokaeSRGraph>(r);
        EXPECT_EQ(raw[0], 0.3);
        EXPECT_EQ(raw[1], 0.0);
        EXPECT_EQ(raw[2], 0.5);
        EXPECT_EQ(raw[3], 1.0);
        EXPECT_EQ(raw[5], 0.0);
    }
    EXPECT_EQ(live[0][6], M_PI);
    EXPECT_EQ(live[1][6], 0.0);
}

TEST(RokaeSRGraph, ZeroElbowOffsetGivesNoCandidate)
{
    const test::RokaeSR3Sample::Solver solver = test::RokaeSR3Sample::create();
    raw_ik::RokaeSRGraph graph = test::rokaeSRGraphOf<test::RokaeSR3Sample>(raw_ik::kRokaeSR3Tilt);
    graph.a2 = 0.0;
    raw_ik::RawIkWorkspace<raw_ik::RokaeSRGraph::kRecordSize> workspace;
    raw_ik::computeRawIk(graph, solver.toRawTarget(solver.computeFk({0.1, 0.2, 0.3, 0.4, 0.5, 0.6})), workspace);
    EXPECT_TRUE(workspace.output.empty());
    EXPECT_EQ(workspace.queue.count(), 0);
}

} // namespace
} // namespace orvo
