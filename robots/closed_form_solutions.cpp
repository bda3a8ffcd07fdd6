#include "closed_form_solutions.h"

#include <algorithm>
#include <cmath>

#include <orvo/tolerances.h>

#include "core/whole_turns.h"

namespace orvo {

namespace {

/// Beyond this many turns from where the loops below start stepping, all but the last turns are taken
/// in one multiplication, so that a huge value cannot keep them busy.
constexpr double kMaxSingleTurns = 64.0;
/// Fewer turns than these never reach kMaxSingleTurns, whatever the rounding of the division.
constexpr double kMaxQuickTurns = 60.0;

/// The value that whole-turn steps, one at a time, move into [bottom, top] as far as they can: down
/// while it is above the top and a turn lower is not below the bottom, then up while it is below the
/// bottom and a turn higher is not above the top.
double wrapIntoWindow(double value, double bottom, double top)
{
    // The first stepping down is taken above both top and bottom + 2π, the first stepping up below
    // both bottom and top − 2π. Leaving two turns to the loops keeps every skipped step one that the
    // loops would have taken, so they end where stepping from the start would.
    // The distances are compared before they are divided, so that a value a few turns off, the
    // common case, costs no division; the bound lies below kMaxSingleTurns turns.
    const double above = value - std::max(top, bottom + kWholeTurn);
    if (above > kMaxQuickTurns * kWholeTurn) {
        const double turnsAbove = above / kWholeTurn;
        if (turnsAbove > kMaxSingleTurns)
            value -= std::trunc(turnsAbove - 2.0) * kWholeTurn;
    }
    const double below = std::min(bottom, top - kWholeTurn) - value;
    if (below > kMaxQuickTurns * kWholeTurn) {
        const double turnsBelow = below / kWholeTurn;
        if (turnsBelow > kMaxSingleTurns)
            value += std::trunc(turnsBelow - 2.0) * kWholeTurn;
    }
    while (value > top && value - kWholeTurn >= bottom)
        value -= kWholeTurn;
    while (value < bottom && value + kWholeTurn <= top)
        value += kWholeTurn;
    return value;
}

} // namespace

Jps modelAnglesToJps(const RobotKinematics& model, const Jps& v)
{
    const size_t n = v.count();
    Jps q(v.count());
    for (size_t i = 0; i < n; ++i)
        q[i] = model.axisSign(i) * (v[i] + model.mastering(i));

    // A coupled joint reports its angle against the base, so its value also carries the angles of the
    // joints that drive the linkage.
    const auto absolute = [&](size_t target, std::initializer_list<size_t> sources) {
        if (target >= n)
            return;
        double sum = 0.0;
        for (size_t j : sources)
            sum += v[j] + model.mastering(j);
        q[target] = model.axisSign(target) * sum;
    };
    switch (model.coupledType()) {
    case CoupledType::J3Absolute:
        absolute(2, {1, 2});
        break;
    case CoupledType::J4Absolute:
        absolute(3, {1, 2, 3});
        break;
    case CoupledType::J5Absolute:
        absolute(4, {1, 2, 4});
        break;
    case CoupledType::J3J4Absolute:
        absolute(2, {1, 2});
        absolute(3, {1, 2, 3});
        break;
    case CoupledType::NoCoupling:
    case CoupledType::J3Relative:
    case CoupledType::J4Relative:
    case CoupledType::J5Relative:
        break;
    }
    return q;
}

void wrapIntoJointLimitWindow(const std::vector<RobotJoint>& joints, std::vector<Jps>& solutions)
{
    const size_t jointCount = std::min<size_t>(joints.size(), Jps::kMaxCount);
    for (size_t i = 0; i < jointCount; ++i) {
        const RobotJoint& joint = joints[i];
        if (joint.kind == 1)
            continue;
        double bottom = joint.softLimit.lower;
        double top = joint.softLimit.upper;
        if (top - bottom > kWholeTurn) {
            const double centre = 0.5 * (bottom + top);
            bottom = centre - M_PI;
            top = centre + M_PI;
        }
        // Near 1e16 a whole turn is below the spacing of doubles and the steps below stop moving.
        if (!std::isfinite(bottom) || !std::isfinite(top) || std::abs(bottom) > kMaxTurnableValue
            || std::abs(top) > kMaxTurnableValue)
            continue;
        for (Jps& solution : solutions) {
            if (i >= solution.count())
                continue;
            const double value = solution[i];
            // Inside the window no whole turn is taken (the common case).
            if ((bottom <= value && value <= top) || !std::isfinite(value) || std::abs(value) > kMaxTurnableValue)
                continue;
            solution[i] = wrapIntoWindow(value, bottom, top);
        }
    }
}

} // namespace orvo
