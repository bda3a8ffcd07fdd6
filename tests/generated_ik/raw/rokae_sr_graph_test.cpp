#include "generated_ik/raw/rokae_sr_graph.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "support/raw_graph_checks.h"
#include "support/raw_graph_probes.h"

namespace orvo::raw_ik {
namespace {

using Record = RawSolution<RokaeSRGraph::kRecordSize>;
using Workspace = RawIkWorkspace<RokaeSRGraph::kRecordSize>;
using test::describeJoints;

// A record as the q4 dispatch receives it: q1, q3 and q4 set.
Record recordAtDispatch(const YaikSolution& raw)
{
    Record record{};
    record[0] = raw[0];
    record[4] = raw[2];
    record[5] = raw[3];
    return record;
}

template <class Sample>
void expectRoundTrip(unsigned seed)
{
    const test::RoundTripCounts counts = test::expectRoundTrip(Sample::create(), seed, 1000);
    EXPECT_GE(counts.exact, counts.trials * 99 / 100);
    // 2 to 16 real solutions by pose; 8 is the most common.
    EXPECT_GT(counts.eight, counts.trials / 2);
}

TEST(RokaeSRGraph, RoundTripOfSR3RecoversEveryJointVector) { expectRoundTrip<test::RokaeSR3Sample>(81); }

TEST(RokaeSRGraph, RoundTripOfSR4RecoversEveryJointVector) { expectRoundTrip<test::RokaeSR4Sample>(82); }

TEST(RokaeSRGraph, NumericalSolutionsOfSR3AreAmongTheGraphSolutions)
{
    test::expectNumericalSolutionsListed(test::RokaeSR3Sample::create(),
                                         test::offsetWristKdlChain(test::RokaeSR3Sample::links()), 83);
}

TEST(RokaeSRGraph, NumericalSolutionsOfSR4AreAmongTheGraphSolutions)
{
    test::expectNumericalSolutionsListed(test::RokaeSR4Sample::create(),
                                         test::offsetWristKdlChain(test::RokaeSR4Sample::links()), 84);
}

// A root yields at most eight candidates (fewer when a spurious root fails an arccosine), so even
// sixteen roots fit the queue of 128 and every one of them keeps its verified solution.
TEST(RokaeSRGraph, SixteenRootsFitTheQueue)
{
    const test::RokaeSR3Sample::Solver solver = test::RokaeSR3Sample::create();
    const RokaeSRGraph graph = test::rokaeSRGraphOf<test::RokaeSR3Sample>(kRokaeSR3Tilt);
    auto workspace = std::make_unique<Workspace>();
    test::Random random(85);
    int fullQueues = 0;
    for (int n = 0; n < 1500; ++n) {
        const YaikSolution q = test::randomJoints(random);
        SCOPED_TRACE(describeJoints(q));
        const Eigen::Matrix4d target = solver.computeFk(q);
        const auto& raw = test::rawSolutionsOf(solver, target, *workspace);
        const int roots = test::countRoots(graph, solver.toRawTarget(target));
        // Eight records per root, and up to four more per root where a record beside q4 = 0 or π
        // also sends its copy down that branch; never beyond the queue.
        EXPECT_LE(raw.size(), std::min<std::size_t>(128u, static_cast<std::size_t>(12 * roots)));
        if (roots == kMaxTangentRoots) {
            ++fullQueues;
            EXPECT_EQ(raw.size(), 128u);
            EXPECT_EQ(test::distinctVerifiedSolutions(solver, target, raw).size(), 16u);
        }
    }
    EXPECT_GT(fullQueues, 0) << "no pose had sixteen roots";
}

// The branches for q4 = 0 or pi and for the stretched (q3 = pi - K) or folded (q3 = 2 pi - K) arm,
// fed exact joints at the q4 dispatch: the joints come out exactly, among 1, 2 or 4 records.
template <class Sample>
void expectSpecialBranchesExact(const RokaeSRTilt& tilt, unsigned seed)
{
    using Solver = typename Sample::Solver;
    const Solver solver = Sample::create();
    const RokaeSRGraph graph = test::rokaeSRGraphOf<Sample>(tilt);
    struct Case
    {
        double q4;
        double q3;
        std::size_t records;
    };
    const Case cases[] = {
        {0.0, 0.7, 1}, {0.0, kPi - tilt.k, 2}, {0.0, 2 * kPi - tilt.k, 4},
        {kPi, 0.7, 1}, {kPi, kPi - tilt.k, 2}, {kPi, 2 * kPi - tilt.k, 4},
        {0.9, kPi - tilt.k, 2}, // q4 not special: the general branch with its two q5 values
    };
    test::Random random(seed);
    for (const Case& c : cases) {
        for (int n = 0; n < 50; ++n) {
            YaikSolution raw = test::randomJoints(random);
            raw[3] = c.q4;
            raw[2] = c.q3;
            SCOPED_TRACE("raw joints " + describeJoints(raw));
            const YaikSolution q = test::toJoints<Solver>(raw);
            const Eigen::Matrix4d target = solver.computeFk(q);
            const std::vector<YaikSolution> live = test::runStepsFrom(graph, solver.toRawTarget(target), 6, recordAtDispatch(raw));
            EXPECT_EQ(live.size(), c.records);
            const test::NearestCandidate nearest = test::findNearestCandidate(solver, live, q, target);
            EXPECT_LT(nearest.jointDistance, 1e-9);
            EXPECT_LT(nearest.poseError, 1e-20);
        }
    }
}

TEST(RokaeSRGraph, SpecialBranchesOfSR3SolveExactJoints) { expectSpecialBranchesExact<test::RokaeSR3Sample>(kRokaeSR3Tilt, 86); }

TEST(RokaeSRGraph, SpecialBranchesOfSR4SolveExactJoints) { expectSpecialBranchesExact<test::RokaeSR4Sample>(kRokaeSR4Tilt, 87); }

// Robot J4 = 0 is raw q4 = pi (J4 = pi is raw 0): the two q4 branches meet, q1 is a double root,
// and the arccosine argument of node 2 lands just beyond -1 or just inside it. Taken as -1 within
// rounding, the record reaches the q4 = pi branch with the exact value and the pose's solution
// comes back.
template <class Sample>
void expectJointFourAtZeroOrHalfTurnRecovered(unsigned seed)
{
    const typename Sample::Solver solver = Sample::create();
    auto workspace = std::make_unique<Workspace>();
    test::Random random(seed);
    for (double j4 : {0.0, kPi}) {
        const int draws = 300;
        int exact = 0;
        int recovered = 0;
        for (int n = 0; n < draws; ++n) {
            YaikSolution q = test::randomJoints(random);
            q[3] = j4;
            SCOPED_TRACE(describeJoints(q));
            const Eigen::Matrix4d target = solver.computeFk(q);
            const test::NearestCandidate nearest =
                test::findNearestCandidate(solver, test::rawSolutionsOf(solver, target, *workspace), q, target);
            exact += nearest.jointDistance < 1e-6 ? 1 : 0;
            recovered += nearest.jointDistance < 1e-3 && nearest.poseError < 1e-6 ? 1 : 0;
        }
        // Measured: 997 to 999 of 1000 poses within 1e-6, the rest near-double roots of q1 that also
        // lose accuracy away from J4 = 0 (before, about 4 in 10 poses lost their solution here).
        EXPECT_GE(exact, draws * 99 / 100) << "J4 = " << j4;
        EXPECT_GE(recovered, draws * 99 / 100) << "J4 = " << j4;
    }
}

TEST(RokaeSRGraph, JointFourAtZeroOrHalfTurnOfSR3IsRecovered) { expectJointFourAtZeroOrHalfTurnRecovered<test::RokaeSR3Sample>(88); }

TEST(RokaeSRGraph, JointFourAtZeroOrHalfTurnOfSR4IsRecovered) { expectJointFourAtZeroOrHalfTurnRecovered<test::RokaeSR4Sample>(89); }

// Raw q1 = pi is a root at x = infinity, where the widened leading coefficient comes out singular
// up to rounding: the root node then solves in a turned variable and still finds it, and the
// pose's joints come out within a few 1e-6 (q4 beside 0 or pi amplifies the rounding).
TEST(RokaeSRGraph, RootAtHalfTurnIsFound)
{
    const test::RokaeSR3Sample::Solver solver = test::RokaeSR3Sample::create();
    auto workspace = std::make_unique<Workspace>();
    test::Random random(90);
    for (int n = 0; n < 400; ++n) {
        YaikSolution q = test::randomJoints(random);
        q[0] = kPi;
        SCOPED_TRACE(describeJoints(q));
        const auto& raw = test::rawSolutionsOf(solver, solver.computeFk(q), *workspace);
        EXPECT_TRUE(test::containsJoints<test::RokaeSR3Sample::Solver>(raw, q, 1e-5));
    }
}

// SR3 and SR4 differ only in the tilt constants: on the same raw target with the same link
// constants the two graphs return the same candidates, bit for bit, unless a tilt branch is taken.
TEST(RokaeSRGraph, SR3AndSR4AgreeOnGenericTargets)
{
    const test::RokaeSR3Sample::Solver solver = test::RokaeSR3Sample::create();
    const RokaeSRGraph sr3 = test::rokaeSRGraphOf<test::RokaeSR3Sample>(kRokaeSR3Tilt);
    RokaeSRGraph sr4 = sr3;
    sr4.tilt = kRokaeSR4Tilt;
    auto first = std::make_unique<Workspace>();
    auto second = std::make_unique<Workspace>();
    test::Random random(91);
    for (int n = 0; n < 200; ++n) {
        const YaikSolution q = test::randomJoints(random);
        SCOPED_TRACE(describeJoints(q));
        const Eigen::Matrix4d rawTarget = solver.toRawTarget(solver.computeFk(q));
        computeRawIk(sr3, rawTarget, *first);
        computeRawIk(sr4, rawTarget, *second);
        ASSERT_FALSE(first->output.empty());
        EXPECT_EQ(first->output, second->output);
    }
}

// At q4 = 0 with q3 = pi - K of SR3, SR3 takes its stretched-arm branch (two q2 candidates) and SR4,
// whose K differs, the general one (one candidate); both recover the joints.
TEST(RokaeSRGraph, TiltConstantsChooseTheArmBranch)
{
    const test::RokaeSR3Sample::Solver solver = test::RokaeSR3Sample::create();
    const RokaeSRGraph sr3 = test::rokaeSRGraphOf<test::RokaeSR3Sample>(kRokaeSR3Tilt);
    RokaeSRGraph sr4 = sr3;
    sr4.tilt = kRokaeSR4Tilt;
    const YaikSolution raw = {0.4, -0.3, kPi - kRokaeSR3Tilt.k, 0.0, 0.8, -1.1};
    const YaikSolution q = test::toJoints<test::RokaeSR3Sample::Solver>(raw);
    const Eigen::Matrix4d target = solver.computeFk(q);
    const std::vector<YaikSolution> stretched = test::runStepsFrom(sr3, solver.toRawTarget(target), 6, recordAtDispatch(raw));
    const std::vector<YaikSolution> general = test::runStepsFrom(sr4, solver.toRawTarget(target), 6, recordAtDispatch(raw));
    EXPECT_EQ(stretched.size(), 2u);
    EXPECT_EQ(general.size(), 1u);
    EXPECT_LT(test::findNearestCandidate(solver, stretched, q, target).jointDistance, 1e-9);
    EXPECT_LT(test::findNearestCandidate(solver, general, q, target).jointDistance, 1e-9);
}

// A target on the base axis (pz = 0 and no horizontal reach) leaves q2 + q3 free: node 8 holds the
// records back, and they are returned with q2 and q6 unset.
TEST(RokaeSRGraph, TargetOnBaseAxisReturnsHeldBackRecords)
{
    const RokaeSRGraph graph = test::rokaeSRGraphOf<test::RokaeSR3Sample>(kRokaeSR3Tilt);
    const std::vector<YaikSolution> live =
        test::runStepsFrom(graph, Eigen::Matrix4d::Identity(), 6, recordAtDispatch({0.3, 0.0, 0.5, 1.0, 0.0, 0.0}));
    ASSERT_EQ(live.size(), 2u);
    EXPECT_EQ(live[0], (YaikSolution{0.3, 0.0, 0.5, 1.0, kPi, 0.0}));
    EXPECT_EQ(live[1], (YaikSolution{0.3, 0.0, 0.5, 1.0, 0.0, 0.0}));
}

TEST(RokaeSRGraph, ZeroElbowOffsetGivesNoCandidate)
{
    const test::RokaeSR3Sample::Solver solver = test::RokaeSR3Sample::create();
    RokaeSRGraph graph = test::rokaeSRGraphOf<test::RokaeSR3Sample>(kRokaeSR3Tilt);
    graph.a2 = 0.0;
    auto workspace = std::make_unique<Workspace>();
    computeRawIk(graph, solver.toRawTarget(solver.computeFk({0.1, 0.2, 0.3, 0.4, 0.5, 0.6})), *workspace);
    EXPECT_TRUE(workspace->output.empty());
    EXPECT_EQ(workspace->queue.count(), 0);
}

TEST(RokaeSRGraph, ArbitraryMatricesAreSafe)
{
    test::expectArbitraryMatricesSafe(test::RokaeSR3Sample::create(), 92);
    test::expectArbitraryMatricesSafe(test::RokaeSR4Sample::create(), 93);
}

TEST(RokaeSRGraph, WorkspaceReuseIsClean) { test::expectWorkspaceReuseIsClean(test::RokaeSR4Sample::create(), 94); }

} // namespace
} // namespace orvo::raw_ik
