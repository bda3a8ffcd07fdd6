#include "whole_turns.h"

#include <cmath>

namespace orvo {

namespace {

// Far more turns than any joint takes. Beyond it the bulk of the distance is covered by one
// multiplication, so that a huge difference cannot keep the loops below busy for hours; the last
// turns are still taken one at a time.
constexpr double kMaxSingleTurns = 64.0;
/// Fewer turns than these never reach kMaxSingleTurns, whatever the rounding of the division.
constexpr double kMaxQuickTurns = 60.0;

} // namespace

double turnJustAbove(double value, double goal)
{
    double h = value;
    // Compared before it is divided, so that a value a few turns off, the common case, costs no
    // division; the bound lies below kMaxSingleTurns turns.
    if (std::abs(goal - h) > kMaxQuickTurns * kWholeTurn) {
        const double turns = (goal - h) / kWholeTurn;
        if (std::abs(turns) > kMaxSingleTurns)
            h += std::trunc(turns - std::copysign(2.0, turns)) * kWholeTurn;
    }
    while (goal > h)
        h += kWholeTurn;
    while (h - kWholeTurn > goal)
        h -= kWholeTurn;
    return h;
}

} // namespace orvo
