/*
 * Replaces the corner between two consecutive trajectories by a smooth segment. blendCorner()
 * picks the window by distance from the corner, asks a builder for the segment and splits it at
 * the sample nearest the corner, where the first trajectory then ends and the second begins. The
 * joint and Cartesian variants differ only in that builder. Both trajectories stay untouched until
 * the segment has passed its size check, which is what lets trajBlend() try the Cartesian blend
 * and fall back to the joint one on the same input.
 */
#include "trajectory_blend.h"

#include <algorithm>
#include <cmath>

#include <orvo/robot_object.h>
#include <orvo/tolerances.h>
#include <orvo/value_operators.h>

#include "orientation_math.h"

namespace orvo {

namespace {

bool hasParallelSequences(const Trajectory& traj)
{
    return traj.timeStamps().size() == traj.jpsSequence().size()
        && traj.jpsSequence().size() == traj.tcpPoses().size();
}

double squaredDistance(const Pose& pose, const OVector3d& point)
{
    return (pose.position() - point).lengthSquared();
}

// The cubic with x(0) = x0, x(1) = x0 + delta and the end slopes c·u0 and c·u1 in the parameter s.
struct HermiteCubic
{
    // The slopes are per unit of time while s runs from 0 to 1, so c converts them. With x0 = 0,
    // delta = 1 and zero slopes, a2 = 3 and a3 = -2, and x(0.5) = 0.75 - 0.25 = 0.5.
    HermiteCubic(double x0, double delta, double u0, double u1, double c)
        : x0(x0), a1(c * u0), a2(3.0 * delta - c * (2.0 * u0 + u1)), a3(c * (u0 + u1) - 2.0 * delta)
    {
    }
    double operator()(double s) const { return ((a3 * s + a2) * s + a1) * s + x0; }

    double x0;
    double a1;
    double a2;
    double a3;
};

// The parameters 0, 1/f, ..., advanced by repeated addition; f = 0 gives the single parameter 0.
template <typename Sample>
void forEachParameter(size_t f, Sample&& sample)
{
    // The loop counts k instead of testing s: rounding may leave the last s slightly off 1, and
    // the number of samples must still be exactly f + 1.
    const double ds = f == 0 ? 0.0 : 1.0 / double(f);
    double s = 0.0;
    for (size_t k = 0; k <= f; ++k, s += ds)
        sample(s);
}

double valueOrZero(const Jps& jps, uint8_t j)
{
    return j < jps.count() ? jps[j] : 0.0;
}

} // namespace

size_t blendStartIndex(const Trajectory& t1, double radius)
{
    const std::vector<Pose>& poses = t1.tcpPoses();
    const OVector3d end = poses.back().position();
    const double squaredRadius = radius * radius;
    // The decrement sits in the test because k is unsigned; the body sees size - 1 down to 0.
    // Scanning back from the corner finds the last sample outside the radius, even where the path
    // had entered it before.
    for (size_t k = poses.size(); k-- > 0;) {
        if (squaredDistance(poses[k], end) >= squaredRadius)
            return k;
    }
    return 0;
}

size_t blendEndIndex(const Trajectory& t2, double radius)
{
    const std::vector<Pose>& poses = t2.tcpPoses();
    const OVector3d begin = poses.front().position();
    const double squaredRadius = radius * radius;
    const size_t last = poses.size() - 1;
    for (size_t j = 1; j < poses.size(); ++j) {
        // Stopping short of the last sample leaves a neighbour on both sides for the
        // central-difference velocities: with five poses, a first hit at index 4 gives 3.
        if (squaredDistance(poses[j], begin) >= squaredRadius)
            return j == last ? j - 1 : j;
    }
    return poses.size() > 1 ? poses.size() - 2 : 0;
}

size_t closestPoseIndex(const Trajectory& segment, const OVector3d& corner)
{
    const std::vector<Pose>& poses = segment.tcpPoses();
    double previous = squaredDistance(poses.front(), corner);
    for (size_t k = 1; k < poses.size(); ++k) {
        const double distance = squaredDistance(poses[k], corner);
        // Negated so that an equal distance, or a NaN, also ends the scan: squared distances 9, 4,
        // 4, 1 give index 1, not 3.
        if (!(distance < previous))
            return k - 1;
        previous = distance;
    }
    return poses.size() - 1;
}

std::vector<Jps> jointHermiteSamples(const Jps& q0, const Jps& q1, const Jps& u0, const Jps& u1, double c, size_t f)
{
    std::vector<HermiteCubic> cubics;
    cubics.reserve(q0.count());
    for (uint8_t j = 0; j < q0.count(); ++j) {
        const double delta = j < q1.count() ? q1[j] - q0[j] : 0.0;
        cubics.emplace_back(q0[j], delta, valueOrZero(u0, j), valueOrZero(u1, j), c);
    }
    std::vector<Jps> samples;
    samples.reserve(f + 1);
    forEachParameter(f, [&](double s) {
        Jps q(q0.count());
        for (uint8_t j = 0; j < q0.count(); ++j)
            q[j] = cubics[j](s);
        samples.push_back(q);
    });
    if (f == 0)
        samples.front() = q0;
    return samples;
}

std::vector<OVector3d> positionHermiteSamples(const OVector3d& p0, const OVector3d& p1, const OVector3d& u0,
                                              const OVector3d& u1, double c, size_t f)
{
    const OVector3d delta = p1 - p0;
    const HermiteCubic x(p0.x(), delta.x(), u0.x(), u1.x(), c);
    const HermiteCubic y(p0.y(), delta.y(), u0.y(), u1.y(), c);
    const HermiteCubic z(p0.z(), delta.z(), u0.z(), u1.z(), c);
    std::vector<OVector3d> samples;
    samples.reserve(f + 1);
    forEachParameter(f, [&](double s) { samples.emplace_back(x(s), y(s), z(s)); });
    if (f == 0)
        samples.front() = p0;
    return samples;
}

std::vector<OQuaternion> orientationSamples(const OQuaternion& q0, OQuaternion q1, size_t f)
{
    // q1 and -q1 are one orientation; the one nearer q0 gives the shorter rotation, where the
    // other would turn the tool almost a whole turn.
    if (OQuaternion::dotProduct(q0, q1) < 0.0)
        q1 = negated(q1);
    if (isSameQuaternion(q0, q1))
        return std::vector<OQuaternion>(f + 1, q1);

    // The rotation from q0 to q1, seen in q0's frame. For unit quaternions its w is not negative
    // after the sign choice above, so alpha, half the rotation angle, is at most π/2 and
    // sin(alpha) is near zero only where alpha is, which the tolerance test catches.
    const OQuaternion r = q0.inverse() * q1;
    const double alpha = clampedAcos(r.w());
    const double logScale = std::abs(alpha) < kZeroTolerance ? 0.0 : alpha / std::sin(alpha);
    const OVector3d log(logScale * r.x(), logScale * r.y(), logScale * r.z());

    std::vector<OQuaternion> samples;
    samples.reserve(f + 1);
    forEachParameter(f, [&](double s) {
        // Smoothstep: the rotation starts and ends with zero angular velocity.
        const double g = 3.0 * s * s - 2.0 * s * s * s;
        // For a turn of 90° log has length π/4; at s = 0.25, g = 0.1875 - 0.03125 = 0.15625, so
        // the tool has turned about 14°.
        const OVector3d v = log * g;
        const double angle = v.norm();
        // At s = 0 the angle is 0, and sin(angle) / angle would be NaN.
        if (angle < kZeroTolerance) {
            samples.push_back(q0);
            return;
        }
        const double k = std::sin(angle) / angle;
        samples.push_back(q0 * OQuaternion(std::cos(angle), k * v.x(), k * v.y(), k * v.z()));
    });
    return samples;
}

bool blendCorner(Trajectory& t1, Trajectory& t2, double radius, const BlendSegmentBuilder& builder)
{
    if (t1.tcpPoses().empty() || t2.tcpPoses().empty())
        return true;
    if (!hasParallelSequences(t1) || !hasParallelSequences(t2))
        return false;
    // A zero radius leaves no window to cut (and its interval count is 0).
    if (!(radius * radius > 0.0))
        return true;

    const size_t n1 = t1.timeStamps().size();
    const size_t i1 = blendStartIndex(t1, radius);
    const size_t i2 = blendEndIndex(t2, radius);
    // The mean duration of the two windows, with t2 taken to start at time 0. For 101 samples in
    // t1, both trajectories at 0.01 s steps, i1 = 80 and i2 = 20: c = (0.2 + 0.2) / 2 = 0.2 s and
    // f = (101 - 80 + 20) / 2 = 20, so the step h stays 0.01 s.
    const double c = ((t1.timeStamps().back() - t1.timeStamps()[i1]) + t2.timeStamps()[i2]) / 2.0;
    const size_t f = (n1 - i1 + i2) / 2;
    // Fewer than two samples in the window: no interval to re-time the segment by.
    if (f == 0)
        return true;

    const Trajectory segment = builder(t1, t2, i1, i2, c, f);
    if (segment.jpsSequence().size() != f + 1 || segment.tcpPoses().size() != f + 1)
        return false;

    // The corner is t1's last position, so it must be read, like t0, before t1 is cut below.
    const size_t n = closestPoseIndex(segment, t1.tcpPoses().back().position());
    const double h = c / double(f);
    const double t0 = t1.timeStamps()[i1];
    // The tail's last sample lies at c - n · h. With c = 0.2, h = 0.01, n = 10 and t2's sample i2
    // at 0.2 s, the shift is 0.1 and the sample at 0.21 s moves to 0.11 s.
    const double shift = t2.timeStamps()[i2] - (c - double(n) * h);

    // Sample i1 goes too, since the segment's first sample takes its place at t0.
    t1.erase(i1, t1.size());
    for (size_t k = 0; k <= n; ++k)
        t1.push_back(t0 + double(k) * h, segment.jpsSequence()[k], segment.tcpPoses()[k]);

    // The segment's tail n ... f takes the place of t2's samples 0 ... i2 (its last sample lies on
    // t2's sample i2); every later sample of t2 is kept, its time moved so that it follows the
    // tail's last sample as it followed sample i2.
    Trajectory spliced;
    spliced.reserve(f + 1 - n + (t2.size() - i2 - 1));
    for (size_t k = n; k <= f; ++k)
        spliced.push_back(double(k - n) * h, segment.jpsSequence()[k], segment.tcpPoses()[k]);
    for (size_t k = i2 + 1; k < t2.size(); ++k)
        spliced.push_back(t2.timeStamps()[k] - shift, t2.jpsSequence()[k], t2.tcpPoses()[k]);
    t2 = std::move(spliced);
    return true;
}

Trajectory jointBlendSegment(const Trajectory& t1, const Trajectory& t2, size_t i1, size_t i2, double c, size_t f)
{
    Trajectory segment;
    segment.jpsSequence() = jointHermiteSamples(t1.jpsSequence()[i1], t2.jpsSequence()[i2], t1.calcJointVel(i1),
                                                t2.calcJointVel(i2), c, f);
    return segment;
}

Trajectory cartesianBlendSegment(const Trajectory& t1, const Trajectory& t2, size_t i1, size_t i2, double c, size_t f)
{
    const Pose& start = t1.tcpPoses()[i1];
    const Pose& end = t2.tcpPoses()[i2];
    const std::vector<OVector3d> positions = positionHermiteSamples(start.position(), end.position(),
                                                                    t1.calcTransVel(i1), t2.calcTransVel(i2), c, f);
    const std::vector<OQuaternion> orientations = orientationSamples(start.orientation(), end.orientation(), f);
    Trajectory segment;
    segment.tcpPoses().reserve(f + 1);
    segment.timeStamps().reserve(f + 1);
    // The samples are spliced c / f apart; stamped so, the segment can be tested for joint jumps.
    const double h = f == 0 ? 0.0 : c / double(f);
    for (size_t k = 0; k <= f; ++k) {
        segment.tcpPoses().emplace_back(positions[k], orientations[k]);
        segment.timeStamps().push_back(double(k) * h);
    }
    return segment;
}

bool jointBlend(const RobotObject& robot, Trajectory& t1, Trajectory& t2, double radius)
{
    return blendCorner(t1, t2, radius, [&robot](const Trajectory& a, const Trajectory& b, size_t i1, size_t i2, double c, size_t f) {
        Trajectory segment = jointBlendSegment(a, b, i1, i2, c, f);
        // For a robot without a model this leaves no poses, and the size check in blendCorner()
        // then refuses the segment.
        segment.calcTcpPoses(robot);
        return segment;
    });
}

bool cartesianBlend(const RobotObject& robot, Trajectory& t1, Trajectory& t2, double radius)
{
    return blendCorner(t1, t2, radius, [&robot](const Trajectory& a, const Trajectory& b, size_t i1, size_t i2, double c, size_t f) {
        Trajectory segment = cartesianBlendSegment(a, b, i1, i2, c, f);
        // The joints are solved first because the jump test reads them. Clearing the segment is
        // how a failure reaches blendCorner(): f is at least 1 there, so an empty segment cannot
        // match f + 1.
        if (!segment.calcJpsSequence(robot, a.jpsSequence()[i1], false) || segment.hasSingularity())
            segment.clear();
        return segment;
    });
}

void trajBlend(const RobotObject& robot, Trajectory& first, Trajectory& second, MotionType firstType, MotionType secondType,
               double radius)
{
    if (firstType == MotionType::Joint && secondType == MotionType::Joint) {
        jointBlend(robot, first, second, radius);
        return;
    }
    // A corner with nothing to cut also returns true, so the joint blend runs only after a refused
    // segment or sequences of unequal length.
    if (!cartesianBlend(robot, first, second, radius))
        jointBlend(robot, first, second, radius);
}

} // namespace orvo
