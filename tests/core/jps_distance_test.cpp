/*
 * Pins jpsL1Distance to the second argument's count: surplus values on the left are ignored, and
 * missing ones there count as zero.
 */
#include "core/jps_distance.h"

#include <gtest/gtest.h>

namespace orvo {
namespace {

TEST(JpsDistance, SumsAbsoluteDifferencesOverTheSecondCount)
{
    EXPECT_EQ(jpsL1Distance(Jps{1.0, -2.0, 3.0}, Jps{0.5, 1.0}), 0.5 + 3.0);
    EXPECT_EQ(jpsL1Distance(Jps{1.0, -2.0, 3.0}, Jps()), 0.0);
    EXPECT_EQ(jpsL1Distance(Jps{1.0}, Jps{1.0, 0.5}), 0.5);
    EXPECT_EQ(jpsDistanceFunction(Jps{1.0, -2.0}, Jps{0.0, 0.0}), 3.0);
}

} // namespace
} // namespace orvo
