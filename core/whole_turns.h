#pragma once

namespace orvo {

/// One whole turn, 2π.
constexpr double kWholeTurn = 6.283185307179586;

/// The value h reached from @p value by whole turns, added or subtracted one at a time, with
/// h − 2π ≤ @p goal ≤ h. @p value and @p goal are finite and at most kMaxTurnableValue in magnitude
/// (the caller's duty).
double turnJustAbove(double value, double goal);

} // namespace orvo
