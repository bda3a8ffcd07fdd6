/*
 * Checks the fixed-capacity storage that a raw IK run works on. Records are pushed into a queue,
 * the index each push returns is appended to the list of a graph node, and finished solutions
 * collect in an output vector. The tests cover what happens at the limit of 128 entries, on node
 * numbers out of range and when storage is reused, where a reset must leave nothing of the
 * previous run behind.
 */
#include "generated_ik/raw/node_runtime.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace orvo::raw_ik {
namespace {

// Returns the message of the std::out_of_range that f throws. A call that does not throw yields a
// text that differs from the expected messages, so the comparison fails; other exception types
// pass through to the test framework.
template <class F>
std::string outOfRangeText(F&& f)
{
    try {
        f();
    } catch (const std::out_of_range& e) {
        return e.what();
    }
    return "no exception";
}

TEST(FixedList, PushFillsUpToCapacityThenRefuses)
{
    FixedList<int32_t> list;
    EXPECT_EQ(list.count, 0);
    // A push returns the index it filled, so the last one, i = 127, stores 1270; once the list is
    // full it returns -1 and leaves the count alone.
    for (int32_t i = 0; i < kListCapacity; ++i)
        ASSERT_EQ(list.push(10 * i), i);
    EXPECT_EQ(list.count, 128);
    EXPECT_EQ(list.push(-5), -1);
    EXPECT_EQ(list.count, 128);
    EXPECT_EQ(list.items[127], 1270);
    list.reset();
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.push(7), 0);
}

TEST(FixedList, NegativeCountCountsAsFull)
{
    FixedList<int32_t> list;
    // A negative count must not be used as an index: the push is refused and the count is left as
    // it was, not repaired.
    list.count = -1;
    EXPECT_EQ(list.push(1), -1);
    EXPECT_EQ(list.count, -1);
}

TEST(SolutionQueue, HoldsAtMost128RecordsAndFlagsOnlyPlacedOnes)
{
    auto queue = std::make_unique<SolutionQueue<7>>();
    queue->reset();
    for (int32_t i = 0; i < kListCapacity; ++i) {
        RawSolution<7> record{};
        record[0] = i;
        ASSERT_EQ(queue->push(record), i);
    }
    // Snapshot of the flags, to show that the refused push below changes neither them nor the
    // count.
    const auto flagsBefore = queue->valid;
    RawSolution<7> extra{};
    extra.fill(99.0);
    EXPECT_EQ(queue->push(extra), -1);
    EXPECT_EQ(queue->count(), 128);
    EXPECT_EQ(queue->valid, flagsBefore);
    for (int32_t i = 0; i < kListCapacity; ++i) {
        EXPECT_TRUE(queue->isValid(i));
        EXPECT_EQ(queue->recordAt(i)[0], i);
    }
    queue->reset();
    EXPECT_EQ(queue->count(), 0);
    for (uint8_t flag : queue->valid)
        EXPECT_EQ(flag, 0);
}

TEST(SolutionQueue, DroppedRecordKeepsSlotsAndIndex)
{
    SolutionQueue<8> queue;
    queue.reset();
    RawSolution<8> record{};
    record[3] = 1.5;
    ASSERT_EQ(queue.push(record), 0);
    // Dropping a record only clears its flag. The slots stay readable and the index is not handed
    // out again, so the next push gets 1.
    queue.invalidate(0);
    EXPECT_FALSE(queue.isValid(0));
    EXPECT_EQ(queue.recordAt(0)[3], 1.5);
    EXPECT_EQ(queue.push(record), 1);
    EXPECT_TRUE(queue.isValid(1));
    EXPECT_FALSE(queue.isValid(0));
}

// The stored cosines and sines follow the slot values: a rewritten slot, a copy with one slot
// changed and the two zeros (whose sines differ in sign) all give what std::cos and std::sin give.
TEST(SolutionQueue, CosSinFollowsEverySlotValue)
{
    const auto expectLibraryValues = [](CosSin actual, double angle) {
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        // The bytes are compared because == takes 0.0 and -0.0 as equal and would miss a wrong
        // sign of the sine.
        EXPECT_EQ(std::memcmp(&actual.c, &c, sizeof c), 0) << angle;
        EXPECT_EQ(std::memcmp(&actual.s, &s, sizeof s), 0) << angle;
    };
    SolutionQueue<7> queue;
    queue.reset();
    RawSolution<7> record{};
    record[1] = 0.7;
    ASSERT_EQ(queue.push(record), 0);
    expectLibraryValues(queue.cosSin(0, 1), 0.7);
    expectLibraryValues(queue.cosSin(0, 2), 0.0);
    // This write goes straight to the slot without telling the queue, so cosSin has to notice the
    // new value by itself.
    queue.recordAt(0)[1] = -2.5;
    expectLibraryValues(queue.cosSin(0, 1), -2.5);
    // The slot held 0.0, which compares equal to -0.0; a check for change by == would return the
    // old sine with the wrong sign.
    queue.recordAt(0)[2] = -0.0;
    expectLibraryValues(queue.cosSin(0, 2), -0.0);
    // The copy of record 0 lands at index 1 with slot 3 set to 1.25, while slot 3 of record 0
    // keeps 0.0, as the last check of this group shows.
    ASSERT_EQ(queue.pushCopy(0, 3, 1.25), 1);
    EXPECT_TRUE(queue.isValid(1));
    EXPECT_EQ(queue.recordAt(1)[1], -2.5);
    expectLibraryValues(queue.cosSin(1, 1), -2.5);
    expectLibraryValues(queue.cosSin(1, 3), 1.25);
    expectLibraryValues(queue.cosSin(0, 3), 0.0);
    // A record pushed afresh knows nothing of the one that held its index in an earlier run.
    queue.reset();
    // Slot 1 gets the value that index 0 last held there before the reset, and is then rewritten,
    // so a cosine or sine left from the earlier run would show.
    record[1] = -2.5;
    ASSERT_EQ(queue.push(record), 0);
    queue.recordAt(0)[1] = 3.0;
    expectLibraryValues(queue.cosSin(0, 1), 3.0);
}

TEST(NodeIndexWorkspace, ResetEmptiesListsAndFlagsAllButTheRoot)
{
    NodeIndexWorkspace nodes;
    EXPECT_EQ(nodes.nodeCount(), 0);
    nodes.reset(5);
    ASSERT_TRUE(nodes.append(3, 11));
    ASSERT_TRUE(nodes.append(4, 12));
    // Nodes 3 and 4 hold entries at this point and must lose them. The root's flag is set although
    // its list is empty, so hasEntries(0) does not imply a count above zero.
    nodes.reset(5);
    for (int32_t node = 0; node < 5; ++node) {
        EXPECT_EQ(nodes.hasEntries(node), node == 0) << node;
        EXPECT_EQ(nodes.list(node).count, 0) << node;
    }
    // Shrinking moves the upper bound as well: node 3 was valid a moment ago and now throws.
    // Growing to 40 must then give clean nodes, and a count of 0 is refused.
    nodes.reset(3);
    EXPECT_EQ(nodes.nodeCount(), 3);
    EXPECT_THROW(nodes.list(3), std::out_of_range);
    nodes.reset(40);
    EXPECT_EQ(nodes.nodeCount(), 40);
    for (int32_t node = 0; node < 40; ++node) {
        EXPECT_EQ(nodes.hasEntries(node), node == 0) << node;
        EXPECT_EQ(nodes.list(node).count, 0) << node;
    }
    EXPECT_THROW(nodes.reset(0), std::invalid_argument);
}

TEST(NodeIndexWorkspace, AppendSetsFlagAndRefusesThe129thIndex)
{
    NodeIndexWorkspace nodes;
    nodes.reset(3);
    EXPECT_FALSE(nodes.hasEntries(2));
    for (int32_t i = 0; i < kListCapacity; ++i)
        ASSERT_TRUE(nodes.append(2, i));
    EXPECT_TRUE(nodes.hasEntries(2));
    EXPECT_FALSE(nodes.hasEntries(1));
    EXPECT_FALSE(nodes.append(2, 500));
    EXPECT_EQ(nodes.list(2).count, 128);
    EXPECT_EQ(nodes.list(2).items[127], 127);
    EXPECT_TRUE(nodes.hasEntries(2));
    EXPECT_FALSE(nodes.hasEntries(1));
}

TEST(NodeIndexWorkspace, OutOfRangeNodesThrowExactTexts)
{
    NodeIndexWorkspace nodes;
    nodes.reset(4);
    // 4 is one past the last node, and -1 checks the lower bound. The flag lookup has its own
    // text, while append reports the same one as list.
    for (int32_t node : {4, -1, 1000}) {
        SCOPED_TRACE(node);
        EXPECT_EQ(outOfRangeText([&] { nodes.append(node, 0); }), "invalid vector subscript");
        EXPECT_EQ(outOfRangeText([&] { nodes.list(node); }), "invalid vector subscript");
        EXPECT_EQ(outOfRangeText([&] { nodes.hasEntries(node); }), "invalid vector<bool> subscript");
    }
    // The rejected appends must not have left an entry in a valid node.
    for (int32_t node = 0; node < 4; ++node)
        EXPECT_EQ(nodes.list(node).count, 0);
}

TEST(RawIkWorkspace, StartsEmptyAndSurvivesReuse)
{
    {
        RawIkWorkspace<7> unused;
        EXPECT_EQ(unused.queue.count(), 0);
        EXPECT_EQ(unused.nodes.nodeCount(), 0);
        EXPECT_TRUE(unused.output.empty());
        EXPECT_EQ(unused.output.capacity(), 0u);
    }
    RawIkWorkspace<8> workspace;
    for (int run = 0; run < 50; ++run) {
        workspace.queue.reset();
        // The node count cycles through 10 to 16, so reuse meets both growth and shrinkage; nodes
        // 1 to 5, which receive the indices, exist in every run.
        workspace.nodes.reset(10 + run % 7);
        workspace.output.clear();
        for (int32_t i = 0; i < 20; ++i) {
            const int32_t index = workspace.queue.push(RawSolution<8>{});
            ASSERT_TRUE(workspace.nodes.append(1 + i % 5, index));
            workspace.output.push_back(YaikSolution{});
        }
    }
    // The counts are those of the last run alone, 20 and not 50 · 20 = 1000, because each run
    // starts by emptying the queue and the output.
    EXPECT_EQ(workspace.queue.count(), 20);
    EXPECT_EQ(workspace.output.size(), 20u);
}

} // namespace
} // namespace orvo::raw_ik
