/*
 * Pins down the two checks that a motion's parameters pass through: checkVelAcc for velocity,
 * acceleration and step, and sampleCount for the number of samples a path needs. Both refuse bad
 * input with std::invalid_argument and the same wording, which is compared character by character.
 */
#include "trajectory/motion_parameters.h"

#include <clocale>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include <orvo/trajectory.h>

namespace orvo {
namespace {

// Returns the exception's text, or a marker that matches none of the expected texts. Exceptions of
// other types pass through and fail the test.
template <typename Call>
std::string invalidArgumentText(Call call)
{
    try {
        call();
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "no exception";
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

TEST(CheckVelAcc, AcceptsPositiveFiniteValues)
{
    EXPECT_NO_THROW(checkVelAcc(1.0, 2.0, 0.001));
    EXPECT_NO_THROW(checkVelAcc(1e-300, 1e300, 1e-9));
}

TEST(CheckVelAcc, RefusesZeroNegativeNanAndInfiniteWithExactText)
{
    struct Case
    {
        double velMax;
        double accMax;
        double step;
        const char* text;
    };
    // The step never shows up in the text, so the rows with a bad step print two valid values.
    const Case cases[] = {
        {1.0, 1.0, 0.0, "Invalid vel_max:1.000000 or acc_max:1.000000"},
        {0.0, 1.0, 0.1, "Invalid vel_max:0.000000 or acc_max:1.000000"},
        {1.5, -2.25, 0.1, "Invalid vel_max:1.500000 or acc_max:-2.250000"},
        {kNan, 1.0, 0.1, "Invalid vel_max:nan or acc_max:1.000000"},
        {1.0, 1.0, kNan, "Invalid vel_max:1.000000 or acc_max:1.000000"},
        {kInf, 1.0, 0.1, "Invalid vel_max:inf or acc_max:1.000000"},
        {1.0, kInf, 0.1, "Invalid vel_max:1.000000 or acc_max:inf"},
        {1.0, 1.0, kInf, "Invalid vel_max:1.000000 or acc_max:1.000000"},
        {1.0, 1.0, -kInf, "Invalid vel_max:1.000000 or acc_max:1.000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.velMax << " " << c.accMax << " " << c.step);
        EXPECT_EQ(invalidArgumentText([&] { checkVelAcc(c.velMax, c.accMax, c.step); }), c.text);
    }
}

TEST(CheckVelAcc, TextIgnoresTheProcessLocale)
{
    // Copied into a string, because a later setlocale call may overwrite the storage behind the
    // returned pointer.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    bool switched = false;
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE.utf8"})
        switched = switched || std::setlocale(LC_ALL, name) != nullptr;
    const std::string text = invalidArgumentText([] { checkVelAcc(0.5, 2.25, -1.0); });
    // Restored before the skip and the comparison, so the later tests run in the locale they
    // started with.
    std::setlocale(LC_ALL, previous.c_str());
    if (!switched)
        GTEST_SKIP() << "no comma locale installed";
    EXPECT_EQ(text, "Invalid vel_max:0.500000 or acc_max:2.250000");
}

TEST(SampleCount, IsTheCeilingOfLengthOverStepAndAtLeastOne)
{
    // The quotients are 4, 4.4 and 0.4, rounded up to 4, 5 and 1.
    EXPECT_EQ(sampleCount(1.0, 0.25, 1.0, 1.0), 4u);
    EXPECT_EQ(sampleCount(1.1, 0.25, 1.0, 1.0), 5u);
    EXPECT_EQ(sampleCount(0.1, 0.25, 1.0, 1.0), 1u);
    // The quotient underflows to 0, yet the path has its end sample.
    EXPECT_EQ(sampleCount(1e-300, 1e300, 1.0, 1.0), 1u);
    EXPECT_EQ(sampleCount(1.0, 1e-6, 1.0, 1.0), kMaxTrajectorySamples);
}

TEST(SampleCount, RefusesMoreThanAMillionSamplesAndNonFiniteLengths)
{
    // The first length needs 1,000,002 samples. 1e300 gives a quotient too large for an integer,
    // so it has to be compared as a double before any conversion. NaN makes every ordered
    // comparison false, so testing only for a count above the limit would let it through.
    for (double length : {1.000002, 1e300, kInf, kNan}) {
        SCOPED_TRACE(length);
        EXPECT_EQ(invalidArgumentText([&] { sampleCount(length, 1e-6, 0.5, 2.0); }),
                  "Invalid vel_max:0.500000 or acc_max:2.000000");
    }
}

} // namespace
} // namespace orvo
