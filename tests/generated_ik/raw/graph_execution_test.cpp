/*
 * Tests the code that drives a graph, computeRawIk, with a toy graph whose roots are known
 * beforehand, and the small predicates that node steps use. The toy graph fills the root system,
 * the real roots become records in the queue, and its node steps then pass, hold back, drop or
 * split them. What is still valid at the end must appear in the output, in queue order. Further
 * cases cover a full queue, the lack of any root, a reused workspace and a node number out of
 * range.
 */
#include "generated_ik/raw/graph_execution.h"

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "support/random.h"
#include "support/tangent_polynomial.h"

namespace orvo::raw_ik {
namespace {

using test::complexRoots;
using test::realRoots;

// A small graph over a root polynomial with known roots: node 2 holds back negative angles, node 3
// drops angles above 1 and sets slot 3, nodes 4 to 4 + branchings − 1 each split every record in two
// (slot = node, +1 for the copy, −1 for the original), the last node after them is terminal.
struct ToyGraph
{
    static constexpr int kRecordSize = 7;
    static constexpr int32_t kNodeCount = 12;
    static constexpr int kRootSlot = 2;
    // Output joint j is read from the j-th slot listed here: joint 0 is the root angle in slot 2
    // and joint 5 comes from slot 0. Slot 1 is not output.
    static constexpr std::array<int, 6> kJointSlots = {2, 3, 4, 5, 6, 0};

    test::TangentPolynomial polynomial;
    int branchings = 0;
    bool singularL = false;
    // Takes effect only if it is not negative and branchings is 0.
    int32_t strayNode = -1;

    void buildRootSystem(const RawTarget& t, RootSystem& system) const
    {
        // With singularL set, L is left as it came in, so the singular case relies on the caller
        // having zeroed the system.
        if (!singularL)
            system.L.setIdentity();
        system.H2 = polynomial.coeffX2;
        system.H1 = polynomial.coeffX1;
        // Expanding H2·(x − p)² + H1·(x − p) + H0 adds p²·H2 − p·H1 to the constant part and
        // −2p·H2 to the linear one. With p = −0.45 the root 0.2 moves to −0.25.
        system.H0 = polynomial.coeffX0;
        // The target's x shifts every root: x' = x + px needs H(x − px).
        system.H0 += t.px * t.px * polynomial.coeffX2 - t.px * polynomial.coeffX1;
        system.H1 -= 2.0 * t.px * polynomial.coeffX2;
    }

    // The visits run in ascending node order because each step hands its records to a later node.
    void runNodeSteps(const RawTarget&, GraphRun<kRecordSize>& run) const
    {
        run.visit(2, [&](int32_t index, RawSolution<kRecordSize>& record) {
            // A negative record is neither passed on nor invalidated, so it stays valid and
            // reaches the output with slot 3 unset.
            if (!(record[2] < 0.0))
                run.pass(index, 3);
        });
        run.visit(3, [&](int32_t index, RawSolution<kRecordSize>& record) {
            if (record[2] > 1.0) {
                run.invalidate(index);
                return;
            }
            record[3] = 10.0 + record[2];
            // Branching comes first, then the stray node if one is set, otherwise the last node,
            // 11.
            run.pass(index, branchings > 0 ? 4 : strayNode >= 0 ? strayNode : 11);
        });
        for (int level = 0; level < branchings; ++level) {
            const int32_t node = 4 + level;
            // Levels 0 to 2 write slots 4 to 6 and level 3 writes slot 0, so four levels fill the
            // remaining output slots.
            const int slot = level < 3 ? 4 + level : 0;
            run.visit(node, [&](int32_t index, RawSolution<kRecordSize>&) { run.branch(index, slot, 1.0, -1.0, node + 1); });
        }
    }
};

// The record angles are 2·atan(x): about 0.39 and 0.93 are kept, −0.76 is held back at node 2, and
// 2.50 is above 1 and dropped at node 3.
ToyGraph toyGraph(unsigned seed)
{
    test::Random random(seed);
    ToyGraph graph;
    // Roots 0.2, 0.5, −0.4, 3.0 (each twice) and complex pairs: 8 records, 2 held back, 2 dropped.
    graph.polynomial = test::makeTangentPolynomial(
        {realRoots(0.2, 0.5), complexRoots(0.3, 1.0), realRoots(-0.4, 3.0), complexRoots(-1.0, 0.5),
         complexRoots(0.0, 2.0), complexRoots(1.5, 0.4)},
        random);
    return graph;
}

Eigen::Matrix4d targetAtX(double x)
{
    Eigen::Matrix4d t = Eigen::Matrix4d::Identity();
    t(0, 3) = x;
    return t;
}

TEST(ComputeRawIk, CollectsLiveRecordsInIndexOrderWithHeldBackOnesAsTheyAre)
{
    const ToyGraph graph = toyGraph(21);
    auto workspace = std::make_unique<RawIkWorkspace<7>>();
    computeRawIk(graph, targetAtX(0.0), *workspace);
    // The count includes the two dropped records, which stay in the queue marked as invalid.
    EXPECT_EQ(workspace->queue.count(), 8);
    EXPECT_EQ(workspace->output.capacity(), 128u);
    ASSERT_EQ(workspace->output.size(), 6u);
    int kept = 0, heldBack = 0;
    // i runs over the queue and k over the output; k advances only for valid records.
    for (int32_t i = 0, k = 0; i < workspace->queue.count(); ++i) {
        const double angle = workspace->queue.recordAt(i)[2];
        SCOPED_TRACE(angle);
        EXPECT_EQ(workspace->queue.isValid(i), angle <= 1.0);
        if (!workspace->queue.isValid(i))
            continue;
        const YaikSolution& solution = workspace->output[static_cast<size_t>(k++)];
        EXPECT_EQ(solution[0], workspace->queue.recordAt(i)[2]);
        if (angle < 0.0) {
            ++heldBack;
            EXPECT_EQ(solution[1], 0.0);
        } else {
            ++kept;
            EXPECT_EQ(solution[1], 10.0 + solution[0]);
        }
        for (size_t j = 2; j < 6; ++j)
            EXPECT_EQ(solution[j], 0.0);
    }
    EXPECT_EQ(kept, 4);
    EXPECT_EQ(heldBack, 2);
}

TEST(ComputeRawIk, BranchesBeyond128RecordsAreDroppedWhileTheirOriginalsContinue)
{
    test::Random random(22);
    ToyGraph graph;
    graph.polynomial = test::makeTangentPolynomial(
        {realRoots(0.1, 0.2), realRoots(0.3, 0.4), realRoots(0.45, 0.02), realRoots(0.07, 0.12),
         realRoots(0.05, 0.15), realRoots(0.25, 0.35)},
        random);
    graph.branchings = 4; // 16 roots · 2^4 = 256 candidates for a queue of 128
    auto workspace = std::make_unique<RawIkWorkspace<7>>();
    computeRawIk(graph, targetAtX(0.0), *workspace);
    // The largest root, 0.45, gives an angle of about 0.85, so no record is dropped. Three levels
    // take 16 records to 32, 64 and 128, and the fourth finds no room.
    EXPECT_EQ(workspace->queue.count(), 128);
    ASSERT_EQ(workspace->output.size(), 128u);
    // The first 16 records are the roots; the last branching level found the queue full, yet each
    // record it visited still took its own value.
    for (int32_t i = 0; i < 16; ++i) {
        const RawSolution<7>& record = workspace->queue.recordAt(i);
        EXPECT_EQ(record[4], -1.0);
        EXPECT_EQ(record[5], -1.0);
        EXPECT_EQ(record[6], -1.0);
        EXPECT_EQ(record[0], -1.0);
    }
    for (const YaikSolution& solution : workspace->output)
        for (size_t j = 2; j < 6; ++j)
            EXPECT_TRUE(solution[j] == 1.0 || solution[j] == -1.0);
    // Node 8 follows the last branching node, 7: the 128 originals moved on even though their
    // copies could not be stored.
    EXPECT_EQ(workspace->nodes.list(8).count, 128);
}

TEST(ComputeRawIk, NoRealRootOrSingularEliminationGivesEmptyOutput)
{
    test::Random random(23);
    ToyGraph graph;
    graph.polynomial = test::makeTangentPolynomial(
        {complexRoots(0.5, 0.7), complexRoots(-1.0, 0.2), complexRoots(0.0, 1.5), complexRoots(2.0, 0.1),
         complexRoots(-0.3, 0.9), complexRoots(1.0, 3.0)},
        random);
    RawIkWorkspace<7> workspace;
    // Three stale entries make sure that an empty output was really cleared.
    workspace.output.resize(3);
    computeRawIk(graph, targetAtX(0.0), workspace);
    EXPECT_TRUE(workspace.output.empty());
    EXPECT_EQ(workspace.queue.count(), 0);

    // This graph does have real roots, so only the singular L can leave the output empty.
    ToyGraph singular = toyGraph(24);
    singular.singularL = true;
    computeRawIk(singular, targetAtX(0.0), workspace);
    EXPECT_TRUE(workspace.output.empty());
    EXPECT_EQ(workspace.queue.count(), 0);
}

TEST(ComputeRawIk, ReusedWorkspaceGivesTheSameOutputAsAFreshOne)
{
    ToyGraph graph = toyGraph(25);
    graph.branchings = 2;
    RawIkWorkspace<7> reused;
    computeRawIk(graph, targetAtX(0.0), reused);
    const size_t firstCount = reused.output.size();
    // A capacity above the usual 128 must survive the next call.
    reused.output.reserve(300);
    computeRawIk(graph, targetAtX(-0.45), reused);
    EXPECT_EQ(reused.output.capacity(), 300u);
    RawIkWorkspace<7> fresh;
    computeRawIk(graph, targetAtX(-0.45), fresh);
    // The shift by −0.45 leaves only the root 0.5 positive and below the limit. With two
    // branchings the output goes from 4·4 + 2 = 18 solutions to 2·4 + 4 = 12.
    EXPECT_NE(reused.output.size(), firstCount);
    ASSERT_EQ(reused.output.size(), fresh.output.size());
    for (size_t i = 0; i < fresh.output.size(); ++i)
        EXPECT_EQ(reused.output[i], fresh.output[i]) << i;
}

TEST(ComputeRawIk, NodeNumberOutsideTheGraphPropagatesOutOfRange)
{
    ToyGraph graph = toyGraph(26);
    // Nodes are numbered 0 to 11, so 12 is the first number outside.
    graph.strayNode = ToyGraph::kNodeCount;
    RawIkWorkspace<7> workspace;
    // The exception is caught by hand because its message is checked as well as its type.
    try {
        computeRawIk(graph, targetAtX(0.0), workspace);
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_EQ(std::string(e.what()), "invalid vector subscript");
    }
}

TEST(NodePredicates, TreatNaNAsTheirFormsSay)
{
    const double nan = std::nan("");
    // isNearZero includes the limit 1e-6 and is false for NaN, while isNotClearOfZero excludes the
    // limit and is true for NaN. Swapping one for the other would send NaN down the opposite
    // branch.
    EXPECT_TRUE(isNearZero(1e-6));
    EXPECT_TRUE(isNearZero(-1e-6));
    EXPECT_FALSE(isNearZero(1.0000001e-6));
    EXPECT_FALSE(isNearZero(nan));
    EXPECT_TRUE(isNotClearOfZero(9.99e-7));
    EXPECT_FALSE(isNotClearOfZero(1e-6));
    EXPECT_TRUE(isNotClearOfZero(nan));
    EXPECT_TRUE(isNear(kHalfPi + 1e-7, kHalfPi));
    // isNear compares plain values and does not wrap angles, so −π and π count as different.
    EXPECT_FALSE(isNear(-kPi, kPi));
    EXPECT_FALSE(isNear(nan, 0.0));
    EXPECT_TRUE(isInUnitRange(-1.0));
    EXPECT_FALSE(isInUnitRange(1.0000001));
    EXPECT_FALSE(isInUnitRange(nan));
}

} // namespace
} // namespace orvo::raw_ik
