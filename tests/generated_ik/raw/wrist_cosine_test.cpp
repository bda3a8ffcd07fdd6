/*
 * Pins down when a cosine that rounding has pushed off ±1 is corrected, left alone or refused. The
 * three functions change the value in place and return whether it can be used: clamping touches
 * only values beyond ±1, snapping also pulls in values just inside, and the quotient form widens
 * the outer margin as the sine shrinks. The value left after a refusal is not checked.
 */
#include "generated_ik/raw/wrist_cosine.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace orvo::raw_ik {
namespace {

TEST(ClampWristCosine, TakesAnOvershootBeyondOneAsOne)
{
    for (double sign : {1.0, -1.0}) {
        // In double precision this is 1 + 4.4e-16, two steps above 1.
        double v = sign * (1.0 + 4e-16);
        EXPECT_TRUE(clampWristCosine(v));
        EXPECT_EQ(v, sign);
        v = sign * (1.0 + 2e-9); // a near-double root's cosine
        EXPECT_TRUE(clampWristCosine(v));
        EXPECT_EQ(v, sign);
        v = sign * (1.0 + kWristCosineOvershoot);
        EXPECT_TRUE(clampWristCosine(v));
        EXPECT_EQ(v, sign);
        // Together with the 2e-9 case this keeps the allowed overshoot between 2e-9 and 1e-6.
        v = sign * (1.0 + 1e-6);
        EXPECT_FALSE(clampWristCosine(v));
        // Unlike snapping, clamping leaves a value inside the range as it is, even this close to
        // 1.
        v = sign * (1.0 - 1e-11);
        EXPECT_TRUE(clampWristCosine(v));
        EXPECT_EQ(v, sign * (1.0 - 1e-11));
    }
    // Comparisons with NaN are false, so a check that only refuses values beyond the bound would
    // let it through.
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
        // Ten thousandths of a millionth inside is outside the margin: accepted, but not moved.
        v = sign * (1.0 - 1e-9);
        EXPECT_TRUE(snapWristCosine(v));
        EXPECT_EQ(v, sign * (1.0 - 1e-9));
        v = sign * (1.0 + 1e-6);
        EXPECT_FALSE(snapWristCosine(v));
    }
    double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(snapWristCosine(nan));
}

TEST(SnapWristQuotient, WidensTheMarginBeyondOneWithTheInverseSquareOfTheSine)
{
    struct Case
    {
        double sine, value;
        bool accepted;
        // Read only for accepted cases; the 0.0 in refused rows is a filler.
        double result;
    };
    // At a sine of 1e-6 the unbounded margin would be 1e-10 / 1e-12 = 100 and accept nearly
    // anything; the last two rows hold it between 5e-5 and 2e-4.
    const Case cases[] = {
        {1.0, 1.0 + 5e-11, true, 1.0},      // the plain margin
        {1.0, 1.0 + 1e-9, false, 0.0},
        {0.04, 1.0 + 3e-9, true, 1.0},      // 1e-10 / 0.04² = 6.25e-8
        {-0.04, -1.0 - 3e-9, true, -1.0},
        {0.04, 1.0 + 1e-7, false, 0.0},
        {0.04, 1.0 - 1e-9, true, 1.0 - 1e-9}, // inside: the plain margin only
        {0.04, 1.0 - 5e-11, true, 1.0},
        {1e-6, 1.0 + 5e-5, true, 1.0},      // the sine taken no smaller than kNearWristBranch
        {1e-6, 1.0 + 2e-4, false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sine " << c.sine << ", value " << c.value);
        double v = c.value;
        ASSERT_EQ(snapWristQuotient(v, c.sine), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(v, c.result);
        }
    }
    double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(snapWristQuotient(nan, 0.5));
    // With a sine of 0 an unbounded margin would be infinite and would admit even this value.
    double infinite = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(snapWristQuotient(infinite, 0.0));
}

} // namespace
} // namespace orvo::raw_ik
