/*
 * Builds a circular TCP motion through three points and, for a robot, solves its joint vectors.
 * interpolateArc() finds the circle's centre from a 3x3 linear system, chooses the arc that passes
 * through the via point, and samples it at equal arc lengths timed by the trapezoidal profile.
 * calcTrajCircular() checks the parameters first, because the interpolation divides by the step
 * without checking it, and then hands the poses to the inverse kinematics.
 */
#include "circular_trajectory.h"

#include <cmath>

#include <Eigen/Dense>

#include <orvo/robot_object.h>
#include <orvo/tolerances.h>
#include <orvo/value_operators.h>

#include "motion_parameters.h"
#include "orientation_math.h"
#include "trapezoidal_profile.h"

namespace orvo {

namespace {

// Below this determinant the three points are taken as collinear.
constexpr double kCircleDeterminantThreshold = 1e-12;

// The angle at the centre that a chord spans, between 0 and π, so it cannot tell an arc from its
// longer complement. For a diameter, rounding can push the ratio just above 1, where a plain asin
// gives NaN.
double chordAngle(const OVector3d& a, const OVector3d& b, double radius)
{
    return 2.0 * clampedAsin((a - b).norm() / 2.0 / radius);
}

} // namespace

Trajectory interpolateArc(const Pose& from, const OVector3d& via, const Pose& to, double velMax, double accMax,
                          double step)
{
    const Eigen::Vector3d p1 = from.position().toEigen();
    const Eigen::Vector3d p2 = via.toEigen();
    const Eigen::Vector3d p3 = to.position().toEigen();
    // Collinear or coincident points leave this vector at zero; it then makes a zero row in the
    // matrix, which is rejected as not invertible.
    Eigen::Vector3d normal = (p2 - p1).cross(p3 - p1);
    if (normal.squaredNorm() > 0.0)
        normal.normalize();

    // The centre lies in the plane of the points and on the perpendicular bisectors of p1p2 and p2p3.
    Eigen::Matrix3d rows;
    rows.row(0) = normal.transpose();
    rows.row(1) = (p2 - p1).transpose();
    rows.row(2) = (p2 - p3).transpose();
    const Eigen::Vector3d rhs(normal.dot(p2), (0.5 * (p1 + p2)).dot(p2 - p1), (0.5 * (p2 + p3)).dot(p2 - p3));
    Eigen::Matrix3d inverse;
    double determinant = 0.0;
    bool invertible = false;
    // With a unit normal the determinant's magnitude is twice the area of the triangle of the
    // three points, so the threshold is a bound on that area.
    rows.computeInverseAndDetWithCheck(inverse, determinant, invertible, kCircleDeterminantThreshold);
    if (!invertible)
        return {};
    const Eigen::Vector3d centre = inverse * rhs;
    const double radius = (p3 - centre).norm();

    // With the points at 0°, 90° and 180° the sum 90 + 90 matches 180 and the arc is 180°. At 0°,
    // 180° and 270° the sum 180 + 90 misses 90, so the arc is 360 - 90 = 270°.
    const double a12 = chordAngle(from.position(), via, radius);
    const double a13 = chordAngle(from.position(), to.position(), radius);
    const double a23 = chordAngle(via, to.position(), radius);
    // On the shorter arc the via point splits its angle; otherwise it lies on the longer one.
    const double theta = std::abs(a12 + a23 - a13) > kLimitTolerance ? 2.0 * M_PI - a13 : a13;

    Eigen::Vector3d u = p1 - centre;
    if (u.squaredNorm() > 0.0)
        u.normalize();
    // The normal follows the order of the three points, so growing angles from u towards w lead
    // through the via point to the end.
    const Eigen::Vector3d w = normal.cross(u);
    const double length = radius * theta;
    const uint64_t count = sampleCount(length, step, velMax, accMax);

    Trajectory traj;
    std::vector<double>& times = traj.timeStamps();
    std::vector<Pose>& poses = traj.tcpPoses();
    times.assign(count, 0.0);
    poses.reserve(count);
    poses.push_back(from);
    const TrapezoidalProfile profile(length, velMax, accMax);
    const Eigen::Quaterniond qFrom = from.orientation().toEigen();
    const Eigen::Quaterniond qTo = to.orientation().toEigen();
    // Sample 0 is the start pose, so the loop begins one step in. For length 1 and step 0.3 there
    // are 4 samples; the one at 0.9 is overwritten by the end, giving 0, 0.3, 0.6 and 1.
    double s = step;
    for (uint64_t k = 1; k < count; ++k, s += step) {
        times[k] = profile.timeAtDistance(s);
        const double phi = s / radius;
        const Eigen::Vector3d position = centre + radius * std::cos(phi) * u + radius * std::sin(phi) * w;
        poses.emplace_back(OVector3d(position), OQuaternion(qFrom.slerp(s / length, qTo)));
    }
    times.back() = profile.totalTime;
    poses.back() = to;
    return traj;
}

Trajectory calcTrajCircular(const RobotObject& robot, const Pose& from, const OVector3d& via, const Pose& to,
                            const Jps& seed, double velMax, double accMax, double step)
{
    checkVelAcc(velMax, accMax, step);
    Trajectory traj = interpolateArc(from, via, to, velMax, accMax, step);
    if (!traj.tcpPoses().empty())
        traj.calcJpsSequence(robot, seed, false);
    return traj;
}

} // namespace orvo
