#include "generated_ik/raw/wrist_cosine.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace orvo::raw_ik {
namespace {

TEST(ClampWristCosine, TakesARoundingBeyondOneAsOne)
{
    for (double sign : {1.0, -1.0}) {
        double v = sign * (1.0 + 4e-16);
        EXPECT_TRUE(clampWristCosine(v));
        EXPECT_EQ(v, sign);
        v = sign * (1.0 + kWristCosineOvershoot);
        EXPECT_TRUE(clampWristCosine(v));
        EXPECT_EQ(v, sign);
        v = sign * (1.0 + 1e-7);
        EXPECT_FALSE(clampWristCosine(v));
        v = sign * (1.0 - 1e-11);
        EXPECT_TRUE(clampWristCosine(v));
        EXPECT_EQ(v, sign * (1.0 - 1e-11));
    }
    double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(clampWristCosine(nan));
}

TEST(SnapWristCosine, TakesAValueWithinTheMarginOfOneAsOne)
{
    for (double sign : {1.0, -1.0}) {
        double v = sign * (1.0 - 1e-11);
        EXPECT_TRUE(snapWristCosine(v));
        EXPECT_EQ(v, sign);
        v = sign * (1.0 + 1e-11);
        EXPECT_TRUE(snapWristCosine(v));
        EXPECT_EQ(v, sign);
        v = sign * (1.0 - 1e-9);
        EXPECT_TRUE(snapWristCosine(v));
        EXPECT_EQ(v, sign * (1.0 - 1e-9));
        v = sign * (1.0 + 1e-7);
        EXPECT_FALSE(snapWristCosine(v));
    }
    double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(snapWristCosine(nan));
}

} // namespace
} // namespace orvo::raw_ik
