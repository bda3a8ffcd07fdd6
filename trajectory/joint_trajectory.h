#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <orvo/tolerances.h>
#include <orvo/trajectory.h>
#include <orvo/value_operators.h>
#include <orvo_util/o_vector3d.h>

#include "motion_parameters.h"
#include "trapezoidal_profile.h"

namespace orvo {

class RobotKinematics;

/// Most halvings of one interval: beyond them the midpoint no longer moves in double precision.
constexpr int kMaxBisectionDepth = 60;

/// The straight joint-space motion from @p from to @p to, sampled by depth-first bisection and timed
/// with the trapezoidal profile of (largest joint change, @p velMax, @p accMax): time stamps and
/// joint vectors, no poses. A sample is accepted when, since the previous one, no joint frame origin
/// moved more than @p step and no joint more than 4·@p step; @p jointOrigins(q, positions) gives
/// @p dof positions, entry 0 the zero vector and entry k that of joint frame k.
///
/// Checks the parameters with checkVelAcc(). Throws std::invalid_argument with its text also when a
/// joint value of @p from or @p to is not finite, the
/// motion needs more than kMaxTrajectorySamples samples or an interval cannot be halved
/// kMaxBisectionDepth times into admissible steps (the frames jump however close the joints are).
/// The joint loops run over @p dof, or over fewer joints when @p from or @p to holds fewer values.
template <typename JointOrigins>
Trajectory sampleJointMotion(uint8_t dof, const Jps& from, const Jps& to, double velMax, double accMax, double step,
                             JointOrigins&& jointOrigins)
{
    checkVelAcc(velMax, accMax, step);
    const uint8_t n = std::min({dof, from.count(), to.count()});
    double distance = 0.0;
    uint8_t leadingJoint = 0;
    for (uint8_t j = 0; j < n; ++j) {
        // A NaN end passes every "greater than" below and would come back as a trajectory that stands
        // still at it or runs through NaN samples; an infinite one needs endless samples.
        if (!std::isfinite(to[j] - from[j]))
            throwInvalidVelAcc(velMax, accMax);
        if (std::abs(to[j] - from[j]) > distance) {
            distance = std::abs(to[j] - from[j]);
            leadingJoint = j;
        }
    }
    Trajectory traj;
    if (std::abs(distance) <= kZeroTolerance) {
        traj.timeStamps().push_back(0.0);
        traj.jpsSequence().push_back(to);
        return traj;
    }
    const double jointStep = 4.0 * step;
    // The joint bound alone needs distance / (4·step) samples: refuse before allocating any.
    sampleCount(distance, jointStep, velMax, accMax);
    const TrapezoidalProfile profile(distance, velMax, accMax);

    // Each pending vector carries the halving depth of the interval that ends at it.
    struct Pending
    {
        Jps jps;
        int depth;
    };
    std::vector<Pending> stack{{to, 0}, {from, 0}};
    Jps current = from;
    std::vector<OVector3d> currentOrigins(dof);
    std::vector<OVector3d> candidateOrigins(dof);
    jointOrigins(current, currentOrigins);
    // Every frame needs at least its straight start-to-goal distance / step samples as well.
    jointOrigins(to, candidateOrigins);
    for (uint8_t j = 0; j < n; ++j)
        sampleCount((candidateOrigins[j] - currentOrigins[j]).norm(), step, velMax, accMax);
    const double squaredStep = step * step;
    while (!stack.empty()) {
        Pending& candidate = stack.back();
        jointOrigins(candidate.jps, candidateOrigins);
        bool tooFar = false;
        for (uint8_t j = 0; j < n; ++j) {
            const double change = std::abs(candidate.jps[j] - current[j]);
            if ((candidateOrigins[j] - currentOrigins[j]).lengthSquared() > squaredStep || change > jointStep)
                tooFar = true;
        }
        if (tooFar) {
            if (candidate.depth >= kMaxBisectionDepth)
                throwInvalidVelAcc(velMax, accMax);
            const int depth = ++candidate.depth;
            // The candidate may move when the stack grows: form the midpoint first.
            const Jps midpoint = (candidate.jps + current) / 2.0;
            stack.push_back({midpoint, depth});
            continue;
        }
        if (traj.jpsSequence().size() >= kMaxTrajectorySamples)
            throwInvalidVelAcc(velMax, accMax);
        current = candidate.jps;
        stack.pop_back();
        std::swap(currentOrigins, candidateOrigins);
        // Every sample lies on the straight segment, so the distance travelled is the leading joint's
        // change from the start (the sum of the steps' largest changes, without their rounding): the
        // goal meets the profile's total time exactly, where a rounding of the sum would show through
        // the square root of the deceleration phase.
        traj.jpsSequence().push_back(current);
        traj.timeStamps().push_back(profile.timeAtDistance(std::abs(current[leadingJoint] - from[leadingJoint])));
    }
    return traj;
}

/// The joint frame origins that sampleJointMotion() tests: @p positions (sized to the model's dof)
/// receives the zero vector, then the positions of the frames of J2 to Jn from calcTransformOfJoints().
void jointOriginPositions(const RobotKinematics& model, const Jps& q, std::vector<OVector3d>& positions);

} // namespace orvo
