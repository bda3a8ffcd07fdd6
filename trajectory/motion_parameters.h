#pragma once

#include <cstdint>
#include <string>

namespace orvo {

/// Most samples a generator produces; a path that needs more is refused, never allocated.
constexpr uint64_t kMaxTrajectorySamples = 1000000;

/// The text of the parameter error: "Invalid vel_max:<velMax> or acc_max:<accMax>", both numbers in
/// the "%f" form of the C locale.
std::string invalidVelAccText(double velMax, double accMax);

/// Throws std::invalid_argument with invalidVelAccText().
[[noreturn]] void throwInvalidVelAcc(double velMax, double accMax);

/// ⌈length / step⌉ samples, at least 1. Throws std::invalid_argument with invalidVelAccText() when the
/// quotient is not a number of at most kMaxTrajectorySamples (a NaN or infinite length included).
uint64_t sampleCount(double length, double step, double velMax, double accMax);

} // namespace orvo
