/*
 * Checks turnJustAbove, which shifts a value by whole turns until it is at or above a goal by no
 * more than one turn. A plain stepping loop serves as the reference for moderate distances; for
 * huge ones the range alone is checked.
 */
#include "core/whole_turns.h"

#include <cmath>

#include <gtest/gtest.h>

#include <orvo/tolerances.h>

#include "support/random.h"

namespace orvo {
namespace {

double oneTurnAtATime(double value, double goal)
{
    double h = value;
    while (goal > h)
        h += kWholeTurn;
    while (h - kWholeTurn > goal)
        h -= kWholeTurn;
    return h;
}

TEST(WholeTurns, TurnsOneAtATimeJustAboveTheGoal)
{
    test::Random random(81);
    for (int draw = 0; draw < 2000; ++draw) {
        const double value = random.uniform(-390.0, 390.0); // within 64 turns of the goal
        const double goal = random.uniform(-4.0, 4.0);
        SCOPED_TRACE(testing::Message() << value << " towards " << goal);
        const double h = turnJustAbove(value, goal);
        // Exact equality: the result must carry the same rounding as adding or subtracting turns
        // one by one.
        EXPECT_EQ(h, oneTurnAtATime(value, goal));
        EXPECT_LE(h - kWholeTurn, goal);
        EXPECT_GE(h, goal);
    }
    // Both ends of the range are allowed, so a value exactly one turn above the goal stays there
    // and is not lowered onto it.
    EXPECT_EQ(turnJustAbove(kWholeTurn, 0.0), kWholeTurn);
    EXPECT_EQ(turnJustAbove(0.0, 0.0), 0.0);
}

TEST(WholeTurns, HugeDistancesEndQuickly)
{
    // Stepping from 0 to 1e12 would take more than 1e11 additions, so the function needs a
    // shortcut here.
    for (double value : {0.0, 1e3, -1e14, kMaxTurnableValue, -kMaxTurnableValue}) {
        for (double goal : {0.0, 1e12, -kMaxTurnableValue, kMaxTurnableValue}) {
            SCOPED_TRACE(testing::Message() << value << " towards " << goal);
            const double h = turnJustAbove(value, goal);
            EXPECT_LE(h - kWholeTurn, goal);
            EXPECT_GE(h, goal);
        }
    }
}

} // namespace
} // namespace orvo
