#include "motion_parameters.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include <orvo/trajectory.h>

namespace orvo {

namespace {

// The "%f" text of std::to_string, but from to_chars, which ignores the process locale.
std::string fixedSix(double value)
{
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

} // namespace

std::string invalidVelAccText(double velMax, double accMax)
{
    return "Invalid vel_max:" + fixedSix(velMax) + " or acc_max:" + fixedSix(accMax);
}

void throwInvalidVelAcc(double velMax, double accMax)
{
    throw std::invalid_argument(invalidVelAccText(velMax, accMax));
}

uint64_t sampleCount(double length, double step, double velMax, double accMax)
{
    const double samples = std::ceil(length / step);
    // Written so that a NaN fails too; the bound also keeps the cast to an integer defined.
    if (!(samples <= double(kMaxTrajectorySamples)))
        throwInvalidVelAcc(velMax, accMax);
    // A length below one step can round to 0 steps; the path still has its end sample.
    return samples < 1.0 ? 1 : uint64_t(samples);
}

void checkVelAcc(double velMax, double accMax, double step)
{
    // Infinite values pass a plain "> 0" and later give empty or unbounded sample counts.
    const auto valid = [](double v) { return v > 0.0 && std::isfinite(v); };
    if (!valid(velMax) || !valid(accMax) || !valid(step))
        throwInvalidVelAcc(velMax, accMax);
}

} // namespace orvo
