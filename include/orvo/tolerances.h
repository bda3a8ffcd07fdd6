#pragma once

namespace orvo {

/// Tolerance of limit tests and approximate comparisons: 2^-23. A value v passes a limit
/// [lower, upper] when lower - kLimitTolerance <= v < upper + kLimitTolerance.
constexpr double kLimitTolerance = 1.1920928955078125e-7;
/// Magnitude below which a value counts as zero: 2^-52.
constexpr double kZeroTolerance = 2.220446049250313080847e-16;
/// Tolerance of singularity tests.
constexpr double kSingularityTolerance = 1e-6;
/// Largest magnitude accepted for an argument of asin or acos before it is clamped to [-1, 1].
constexpr double kAsinAcosLimit = 1.000001;
/// Magnitude above which a joint value is not turned by whole turns (it would take too many).
constexpr double kMaxTurnableValue = 1e15;

} // namespace orvo
