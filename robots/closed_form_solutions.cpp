#include "closed_form_solutions.h"

#include <cmath>

#include <orvo/tolerances.h>

namespace orvo {

namespace {

constexpr double kTurn = 2.0 * M_PI;

double mastering(const RobotKinematics& model, size_t i)
{
    const Jps& m = model.masteringJoints();
    return i < m.count() ? m[i] : 0.0;
}

double axisSign(const RobotKinematics& model, size_t i)
{
    const std::vector<uint8_t>& flags = model.axisFlip();
    return i < flags.size() && flags[i] ? -1.0 : 1.0;
}

/// The value that one whole-turn step at a time moves into [bottom, top], as far as it can.
double wrapIntoWindow(double value, double bottom, double top)
{
    // Far values are first brought within a turn of the window in one step, so that the loops below
    // take at most a few steps whatever the mastering or the input.
    const double centre = 0.5 * (bottom + top);
    if (std::abs(value - centre) > 2.0 * kTurn)
        value -= kTurn * std::round((value - centre) / kTurn);
    while (value > top && value - kTurn >= bottom)
        value -= kTurn;
    while (value < bottom && value + kTurn <= top)
        value += kTurn;
    return value;
}

} // namespace

Jps modelAnglesToJps(const RobotKinematics& model, const Jps& v)
{
    const size_t n = v.count();
    Jps q(v.count());
    for (size_t i = 0; i < n; ++i)
        q[i] = axisSign(model, i) * (v[i] + mastering(model, i));

    // A coupled joint reports its angle against the base, so its value also carries the angles of the
    // joints that drive the linkage.
    const auto absolute = [&](size_t target, std::initializer_list<size_t> sources) {
        if (target >= n)
            return;
        double sum = 0.0;
        for (size_t j : sources)
            sum += v[j] + mastering(model, j);
        q[target] = axisSign(model, target) * sum;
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
    for (Jps& solution : solutions) {
        const size_t n = std::min<size_t>(solution.count(), joints.size());
        for (size_t i = 0; i < n; ++i) {
            const RobotJoint& joint = joints[i];
            if (joint.kind == 1)
                continue;
            const double value = solution[i];
            if (!std::isfinite(value) || std::abs(value) > kMaxTurnableValue)
                continue;
            double bottom = joint.softLimit.lower;
            double top = joint.softLimit.upper;
            if (top - bottom > kTurn) {
                const double centre = 0.5 * (bottom + top);
                bottom = centre - M_PI;
                top = centre + M_PI;
            }
            if (!std::isfinite(bottom) || !std::isfinite(top))
                continue;
            solution[i] = wrapIntoWindow(value, bottom, top);
        }
    }
}

} // namespace orvo
