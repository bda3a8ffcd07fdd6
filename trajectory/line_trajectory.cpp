#include "line_trajectory.h"

#include <algorithm>
#include <cmath>

#include <Eigen/Geometry>

#include <QDebug>

#include <orvo_app_util/app_environment.h>

#include <orvo/robot_kinematics.h>
#include <orvo/tolerances.h>
#include <orvo/value_operators.h>

#include "jps_sequence.h"
#include "motion_parameters.h"
#include "orientation_math.h"
#include "trapezoidal_profile.h"

namespace orvo {

namespace {

// Larger joint moves between two samples of a line are a change of the IK branch, not a motion.
constexpr double kMaxJointJump = 1.5707963267948966;

} // namespace

OQuaternion slerpLongWay(const OQuaternion& q1, const OQuaternion& q2, double u)
{
    const double d = OQuaternion::dotProduct(q1, q2);
    // Near ±q1 the weights below are quotients of two vanishing sines and the sum cancels to noise (at
    // q2 = q1 it even passes through zero): the longer arc of one rotation is a whole turn about no
    // particular axis.
    if (std::abs(d + 1.0) <= kZeroTolerance || isSameQuaternion(q1, q2) || isSameQuaternion(q1, negated(q2)))
        return q1;
    double w1 = 1.0 - u;
    double w2 = u;
    if (std::abs(d) < 1.0) {
        const double alpha = M_PI - std::acos(std::abs(d));
        const double sinAlpha = std::sin(alpha);
        w1 = std::sin((1.0 - u) * alpha) / sinAlpha;
        w2 = std::sin(u * alpha) / sinAlpha;
    }
    if (d > 0.0)
        w2 = -w2;
    return {w1 * q1.w() + w2 * q2.w(), w1 * q1.x() + w2 * q2.x(), w1 * q1.y() + w2 * q2.y(),
            w1 * q1.z() + w2 * q2.z()};
}

Trajectory interpolateLine(const Pose& from, const Pose& to, double velMax, double accMax, double step, bool longWay)
{
    const OVector3d dp = to.position() - from.position();
    const double length = dp.norm();
    const double d = OQuaternion::dotProduct(from.orientation(), to.orientation());
    // Half the rotation angle; metres and radians are compared as numbers to rule the path.
    const double angle = (std::abs(d + 1.0) <= kZeroTolerance || std::abs(d) > 1.0) ? 0.0 : std::acos(std::abs(d));
    // A position that is not a number rules the path, so that the sample count refuses it.
    const double distance = (length > angle || std::isnan(length)) ? length : angle;
    if (std::abs(distance) <= kZeroTolerance)
        return {};
    const uint64_t count = sampleCount(distance, step, velMax, accMax);

    Trajectory traj;
    std::vector<double>& times = traj.timeStamps();
    std::vector<Pose>& poses = traj.tcpPoses();
    times.assign(count, 0.0);
    poses.reserve(count);
    poses.push_back(from);
    const TrapezoidalProfile profile(distance, velMax, accMax);
    const double inverseDistance = 1.0 / distance;
    const Eigen::Quaterniond qFrom = from.orientation().toEigen();
    const Eigen::Quaterniond qTo = to.orientation().toEigen();
    double s = step;
    for (uint64_t k = 1; k < count; ++k, s += step) {
        times[k] = profile.timeAtDistance(s);
        const double u = s * inverseDistance;
        const OQuaternion orientation = longWay ? slerpLongWay(from.orientation(), to.orientation(), u)
                                                : OQuaternion(qFrom.slerp(u, qTo));
        poses.emplace_back(from.position() + dp * u, orientation);
    }
    // The end is met exactly; the last interval is therefore longer than step, at most twice as long.
    times.back() = profile.totalTime;
    poses.back() = to;
    return traj;
}

bool hasJointJump(const Trajectory& traj)
{
    const std::vector<Jps>& jps = traj.jpsSequence();
    const size_t sampleCount = std::min(traj.timeStamps().size(), jps.size());
    if (sampleCount == 0)
        return false;
    const uint8_t jointCount = jps.front().count();
    for (size_t i = 1; i < sampleCount; ++i) {
        const uint8_t count = std::min({jointCount, jps[i].count(), jps[i - 1].count()});
        for (uint8_t j = 0; j < count; ++j) {
            if (std::abs(jps[i][j] - jps[i - 1][j]) > kMaxJointJump)
                return true;
        }
    }
    return false;
}

Trajectory calcTrajLine(const RobotKinematics* model, const Pose& flangeInTcp, const Pose& from, const Pose& to,
                        const Jps& seed, double velMax, double accMax, double step, bool longWay)
{
    checkVelAcc(velMax, accMax, step);
    Trajectory traj = interpolateLine(from, to, velMax, accMax, step, longWay);
    if (traj.tcpPoses().empty())
        return Trajectory(seed, to);
    // A line is one motion from its start to its goal: a sample without a solution (out of reach, or a
    // singularity no solution passes) makes the whole line unusable, never a shorter or gapped motion.
    size_t sample = 0;
    const bool solved = solveJpsSequence(traj, seed, flangeInTcp, false, [model, &sample](const Pose& flange, const Jps& reference) {
        const Jps q = model->calcJpsFlangeIk(flange, reference, 0);
        if (q.count() > 0)
            ++sample;
        return q;
    });
    if (!solved) {
        qCDebug(projectC()).noquote() << QStringLiteral("Line: sample %1 has no IK solution within the joint limits")
                                             .arg(sample);
        return {};
    }
    if (hasJointJump(traj)) {
        qCDebug(projectC()).noquote() << QStringLiteral("Line: a joint moves more than a quarter turn between two samples");
        return {};
    }
    return traj;
}

} // namespace orvo
