#include "trajectory/trajectory_blend.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <Eigen/Geometry>

#include <gtest/gtest.h>

#include <orvo/robot_kinematics.h>
#include <orvo/robot_object.h>
#include <orvo/value_operators.h>

#include "support/random.h"
#include "trajectory/jps_sequence.h"

namespace orvo {
namespace {

// A stand-in FK for joint blends: the TCP sits at (J1, J2, J3) and turns by J4 about z.
Pose cartesianFk(const Jps& q)
{
    return Pose(OVector3d(q[0], q[1], q[2]), OQuaternion::fromAngleAxis(q[3], OVector3d(0, 0, 1)));
}

// n + 1 samples, dt apart, moving linearly from a to b.
Trajectory straight(const Jps& a, const Jps& b, size_t n, double dt)
{
    Trajectory traj;
    for (size_t k = 0; k <= n; ++k) {
        const double u = double(k) / double(n);
        Jps q(a.count());
        for (uint8_t j = 0; j < a.count(); ++j)
            q[j] = a[j] + u * (b[j] - a[j]);
        traj.push_back(double(k) * dt, q, cartesianFk(q));
    }
    return traj;
}

Trajectory jointSegment(const Trajectory& t1, const Trajectory& t2, size_t i1, size_t i2, double c, size_t f)
{
    Trajectory segment = jointBlendSegment(t1, t2, i1, i2, c, f);
    fillTcpPoses(segment, Pose(), cartesianFk);
    return segment;
}

// The Cartesian segment with the joint vectors the stand-in FK inverts to.
Trajectory cartesianSegment(const Trajectory& t1, const Trajectory& t2, size_t i1, size_t i2, double c, size_t f)
{
    Trajectory segment = cartesianBlendSegment(t1, t2, i1, i2, c, f);
    solveJpsSequence(segment, Jps(), Pose(), false, [](const Pose& pose, const Jps&) {
        const Eigen::AngleAxisd turn(pose.orientation().toEigen());
        const double angle = turn.angle() * (turn.axis().z() < 0.0 ? -1.0 : 1.0);
        return Jps{pose.position().x(), pose.position().y(), pose.position().z(), angle};
    });
    return segment;
}

// t1 along x to the corner (1, 0, 0), t2 from there along y.
struct Corner
{
    Trajectory t1 = straight(Jps{0, 0, 0, 0}, Jps{1, 0, 0, 0}, 10, 0.1);
    Trajectory t2 = straight(Jps{1, 0, 0, 0}, Jps{1, 1, 0, 0.5}, 20, 0.05);
};

void expectStrictlyIncreasing(const std::vector<double>& times)
{
    for (size_t k = 1; k < times.size(); ++k)
        EXPECT_GT(times[k], times[k - 1]) << k;
}

void expectSameTrajectory(const Trajectory& a, const Trajectory& b)
{
    EXPECT_EQ(a.timeStamps(), b.timeStamps());
    EXPECT_EQ(a.jpsSequence(), b.jpsSequence());
    EXPECT_EQ(a.tcpPoses(), b.tcpPoses());
}

TEST(BlendWindow, IndicesAtTheRadius)
{
    const Corner corner;
    // Positions 0.1 apart: the last t1 sample 0.25 or more before the corner is x = 0.7, the first t2
    // sample that far after it y = 0.3.
    EXPECT_EQ(blendStartIndex(corner.t1, 0.25), 7u);
    EXPECT_EQ(blendEndIndex(corner.t2, 0.25), 5u);
    // Beyond either extent: the whole first trajectory, t2 up to its second-last sample.
    EXPECT_EQ(blendStartIndex(corner.t1, 5.0), 0u);
    EXPECT_EQ(blendEndIndex(corner.t2, 5.0), 19u);
    // The qualifying sample is t2's last: one before it.
    EXPECT_EQ(blendEndIndex(corner.t2, 1.0), 19u);
    EXPECT_EQ(blendEndIndex(Trajectory(Jps{0.0}, Pose()), 1.0), 0u);
}

TEST(BlendWindow, ClosestPoseIsTheFirstLocalMinimum)
{
    Trajectory segment;
    for (double x : {3.0, 2.0, 1.0, 2.0, 0.5, 0.0})
        segment.tcpPoses().emplace_back(OVector3d(x, 0.0, 0.0));
    EXPECT_EQ(closestPoseIndex(segment, OVector3d()), 2u);
    segment.tcpPoses().resize(3);
    EXPECT_EQ(closestPoseIndex(segment, OVector3d()), 2u);
    EXPECT_EQ(closestPoseIndex(segment, OVector3d(4.0, 0.0, 0.0)), 0u);
}

TEST(HermiteSamples, MeetTheEndsWithTheGivenVelocities)
{
    const double c = 0.8;
    const size_t f = 4000;
    const Jps q0{0.5, -1.0};
    const Jps q1{1.5, 2.0};
    const Jps u0{2.0, 0.0};
    const Jps u1{-1.0, 3.0};
    const std::vector<Jps> joints = jointHermiteSamples(q0, q1, u0, u1, c, f);
    const std::vector<OVector3d> positions = positionHermiteSamples(OVector3d(0.5, -1.0, 0.0), OVector3d(1.5, 2.0, 0.0),
                                                                    OVector3d(2.0, 0.0, 0.0), OVector3d(-1.0, 3.0, 0.0), c, f);
    ASSERT_EQ(joints.size(), f + 1);
    ASSERT_EQ(positions.size(), f + 1);
    const double dt = c / double(f);
    for (uint8_t j = 0; j < 2; ++j) {
        EXPECT_EQ(joints.front()[j], q0[j]);
        EXPECT_NEAR(joints.back()[j], q1[j], 1e-12);
        EXPECT_NEAR((joints[1][j] - joints[0][j]) / dt, u0[j], 1e-2);
        EXPECT_NEAR((joints[f][j] - joints[f - 1][j]) / dt, u1[j], 1e-2);
        for (size_t k = 0; k <= f; k += 97)
            EXPECT_EQ(positions[k][j], joints[k][j]) << k;
    }
    EXPECT_EQ(joints.front().count(), 2);
    // f = 0: the start alone.
    EXPECT_EQ(jointHermiteSamples(q0, q1, u0, u1, c, 0), std::vector<Jps>{q0});
    // Missing values of the goal or the velocities count as no change and rest.
    const std::vector<Jps> shortGoal = jointHermiteSamples(q0, Jps{1.5}, Jps(), Jps(), c, 2);
    EXPECT_EQ(shortGoal.back().count(), 2);
    EXPECT_EQ(shortGoal[1][1], -1.0);
}

TEST(OrientationSamples, EaseAlongTheShorterRotation)
{
    const OQuaternion q0 = OQuaternion::fromRpy(0.2, 0.1, -0.3);
    const OQuaternion turn = OQuaternion::fromAngleAxis(1.2, OVector3d(1, 2, 2).normalized());
    const OQuaternion q1 = q0 * turn;
    const std::vector<OQuaternion> samples = orientationSamples(q0, q1, 4);
    ASSERT_EQ(samples.size(), 5u);
    // Weights 0, 0.15625, 0.5, 0.84375, 1 of the rotation, about its own axis.
    const double weights[] = {0.0, 0.15625, 0.5, 0.84375, 1.0};
    for (size_t k = 0; k < 5; ++k) {
        const Eigen::Quaterniond expected = q0.toEigen() * Eigen::Quaterniond(Eigen::AngleAxisd(
                                                               1.2 * weights[k], Eigen::Vector3d(1, 2, 2).normalized()));
        EXPECT_NEAR(samples[k].toEigen().angularDistance(expected), 0.0, 1e-12) << k;
    }
}

TEST(OrientationSamples, OppositeSignsTakeTheShorterRotation)
{
    // q1 given with the sign that points the long way: the tool still turns 0.4 rad, not 2π - 0.4.
    const OQuaternion q0 = OQuaternion::fromRpy(0.0, 0.0, 0.3);
    const OQuaternion q1 = OQuaternion::fromRpy(0.0, 0.0, 0.7);
    const OQuaternion negatedQ1(-q1.w(), -q1.x(), -q1.y(), -q1.z());
    const std::vector<OQuaternion> samples = orientationSamples(q0, negatedQ1, 20);
    double turned = 0.0;
    for (size_t k = 1; k < samples.size(); ++k)
        turned += samples[k - 1].toEigen().angularDistance(samples[k].toEigen());
    EXPECT_NEAR(turned, 0.4, 1e-12);
    EXPECT_NEAR(samples.back().toEigen().angularDistance(q1.toEigen()), 0.0, 1e-12);
}

TEST(OrientationSamples, EqualOrientationsGiveCopiesOfTheSecond)
{
    const OQuaternion q = OQuaternion::fromRpy(1.0, 0.5, -2.0);
    const OQuaternion nearlyQ(q.w(), q.x() + 1e-9, q.y(), q.z());
    EXPECT_EQ(orientationSamples(q, nearlyQ, 3), std::vector<OQuaternion>(4, nearlyQ));
    EXPECT_EQ(orientationSamples(q, q, 0), std::vector<OQuaternion>(1, q));
}

TEST(BlendCorner, SplicesTheSegmentIntoBothTrajectories)
{
    for (auto builder : {BlendSegmentBuilder(jointSegment), BlendSegmentBuilder(cartesianSegment)}) {
        for (double radius : {0.05, 0.25, 0.6, 5.0}) {
            SCOPED_TRACE(testing::Message() << "radius " << radius);
            Corner corner;
            const Trajectory original1 = corner.t1;
            const Trajectory original2 = corner.t2;
            const size_t i1 = blendStartIndex(corner.t1, radius);
            const size_t i2 = blendEndIndex(corner.t2, radius);
            ASSERT_TRUE(blendCorner(corner.t1, corner.t2, radius, builder));
            const Trajectory& t1 = corner.t1;
            const Trajectory& t2 = corner.t2;
            ASSERT_EQ(t1.timeStamps().size(), t1.size());
            ASSERT_EQ(t1.tcpPoses().size(), t1.size());
            ASSERT_EQ(t2.timeStamps().size(), t2.size());
            ASSERT_EQ(t2.tcpPoses().size(), t2.size());
            expectStrictlyIncreasing(t1.timeStamps());
            expectStrictlyIncreasing(t2.timeStamps());
            // Before the window t1 is unchanged; the segment starts at t1's sample i1.
            for (size_t k = 0; k <= i1; ++k) {
                EXPECT_EQ(t1.timeStamps()[k], original1.timeStamps()[k]) << k;
                EXPECT_TRUE(t1.jpsSequence()[k].isApprox(original1.jpsSequence()[k], 1e-12)) << k;
            }
            // t1 ends and t2 begins with one sample, t2 at time 0.
            EXPECT_EQ(t1.jpsSequence().back(), t2.jpsSequence().front());
            EXPECT_EQ(t1.tcpPoses().back(), t2.tcpPoses().front());
            EXPECT_EQ(t2.timeStamps().front(), 0.0);
            // Beyond the window t2 keeps its samples, and its time intervals.
            const size_t tail = original2.size() - 1 - i2;
            ASSERT_GE(t2.size(), tail + 1);
            for (size_t k = 0; k < tail; ++k) {
                const size_t a = t2.size() - 1 - k;
                const size_t b = original2.size() - 1 - k;
                EXPECT_EQ(t2.jpsSequence()[a], original2.jpsSequence()[b]);
                EXPECT_NEAR(t2.timeStamps()[a] - t2.timeStamps()[a - 1], original2.timeStamps()[b] - original2.timeStamps()[b - 1],
                            1e-12);
            }
            // The blended path is continuous: no step longer than the segment's own spacing allows.
            for (const Trajectory* traj : {&t1, &t2}) {
                for (size_t k = 1; k < traj->size(); ++k) {
                    EXPECT_LT((traj->tcpPoses()[k].position() - traj->tcpPoses()[k - 1].position()).norm(), 0.2) << k;
                    EXPECT_LT(traj->tcpPoses()[k].orientation().toEigen().angularDistance(
                                  traj->tcpPoses()[k - 1].orientation().toEigen()),
                              0.1)
                        << k;
                }
            }
        }
    }
}

TEST(BlendCorner, RadiusBeyondTheExtentReplacesTheWholeFirstTrajectory)
{
    Corner corner;
    ASSERT_TRUE(blendCorner(corner.t1, corner.t2, 5.0, jointSegment));
    // i1 = 0: t1 keeps only its first sample from before the window.
    EXPECT_EQ(corner.t1.jpsSequence().front(), (Jps{0, 0, 0, 0}));
    EXPECT_EQ(corner.t1.timeStamps().front(), 0.0);
}

TEST(BlendCorner, ShortSecondTrajectoryKeepsItsGoal)
{
    // A finely sampled t1 and a t2 of three samples: the segment's tail after the corner sample is
    // longer than t2, yet only t2's samples up to the window end are replaced: its goal stays.
    Trajectory t1 = straight(Jps{0.9, 0, 0, 0}, Jps{1, 0, 0, 0}, 40, 0.01);
    Trajectory t2 = straight(Jps{1, 0, 0, 0}, Jps{1, 0.2, 0, 0}, 2, 0.05);
    const Trajectory original2 = t2;
    ASSERT_TRUE(blendCorner(t1, t2, 0.5, jointSegment));
    EXPECT_EQ(t1.jpsSequence().back(), t2.jpsSequence().front());
    EXPECT_EQ(t2.jpsSequence().back(), original2.jpsSequence().back());
    EXPECT_EQ(t2.tcpPoses().back(), original2.tcpPoses().back());
    expectStrictlyIncreasing(t2.timeStamps());
    expectStrictlyIncreasing(t1.timeStamps());
}

TEST(BlendCorner, NothingToBlendLeavesBothUnchanged)
{
    int calls = 0;
    const BlendSegmentBuilder counting = [&](const Trajectory& t1, const Trajectory& t2, size_t i1, size_t i2, double c,
                                             size_t f) {
        ++calls;
        return jointSegment(t1, t2, i1, i2, c, f);
    };
    struct Case
    {
        const char* name;
        Trajectory t1;
        Trajectory t2;
        double radius;
    };
    const Corner corner;
    const Case cases[] = {
        {"zero radius", corner.t1, corner.t2, 0.0},
        {"NaN radius", corner.t1, corner.t2, NAN},
        {"no poses", Trajectory(), corner.t2, 0.5},
        // One sample each: a window of one sample, f = 0.
        {"zero intervals", Trajectory(Jps{0, 0, 0, 0}, Pose()), Trajectory(Jps{0, 0, 0, 0}, Pose()), 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Trajectory t1 = c.t1;
        Trajectory t2 = c.t2;
        EXPECT_TRUE(blendCorner(t1, t2, c.radius, counting));
        expectSameTrajectory(t1, c.t1);
        expectSameTrajectory(t2, c.t2);
    }
    EXPECT_EQ(calls, 0);
}

TEST(BlendCorner, FailedSegmentOrUnevenSequencesChangeNothing)
{
    const Corner corner;
    const BlendSegmentBuilder failing = [](const Trajectory&, const Trajectory&, size_t, size_t, double, size_t) {
        return Trajectory();
    };
    Trajectory t1 = corner.t1;
    Trajectory t2 = corner.t2;
    EXPECT_FALSE(blendCorner(t1, t2, 0.3, failing));
    expectSameTrajectory(t1, corner.t1);
    expectSameTrajectory(t2, corner.t2);

    t2.timeStamps().pop_back();
    const Trajectory uneven = t2;
    EXPECT_FALSE(blendCorner(t1, t2, 0.3, jointSegment));
    expectSameTrajectory(t1, corner.t1);
    expectSameTrajectory(t2, uneven);
}

TEST(CartesianBlendSegment, IsStampedAtTheSpliceSpacing)
{
    const Corner corner;
    const Trajectory segment = cartesianBlendSegment(corner.t1, corner.t2, 7, 5, 0.3, 6);
    ASSERT_EQ(segment.tcpPoses().size(), 7u);
    ASSERT_EQ(segment.timeStamps().size(), 7u);
    for (size_t k = 0; k < 7; ++k)
        EXPECT_DOUBLE_EQ(segment.timeStamps()[k], 0.05 * double(k));
    EXPECT_TRUE(segment.jpsSequence().empty());
    EXPECT_EQ(segment.tcpPoses().front().position(), corner.t1.tcpPoses()[7].position());
    EXPECT_TRUE(segment.tcpPoses().back().isApprox(corner.t2.tcpPoses()[5], 1e-12));

    // Stamped, the segment's joints can be tested: a jump of 3 rad between two samples 5 ms apart.
    Trajectory fast = cartesianBlendSegment(corner.t1, corner.t2, 7, 5, 0.03, 6);
    for (size_t k = 0; k < 7; ++k)
        fast.jpsSequence().push_back(Jps{k < 3 ? 0.0 : 3.0, 0.0});
    EXPECT_TRUE(fast.hasSingularity());
}

double turning(const Trajectory& traj)
{
    double sum = 0.0;
    for (size_t k = 1; k < traj.tcpPoses().size(); ++k)
        sum += traj.tcpPoses()[k - 1].orientation().toEigen().angularDistance(traj.tcpPoses()[k].orientation().toEigen());
    return sum;
}

// Two robot motions meeting at a corner in front of the sample robot.
class TrajBlendOnARobot : public testing::Test
{
protected:
    TrajBlendOnARobot() : robot(QStringLiteral("abb_irb6660"), QStringLiteral("R1"))
    {
        robot.setTcpInFlange(Pose(OVector3d(0.0, 0.0, 0.15)));
        corner = robot.calcTcpFk(seed);
    }

    // Line from 0.3 m behind the corner along -y, then 0.3 m along -z; the tool turns 0.3 rad on each,
    // and the second line's quaternions carry the opposite sign of the first's.
    void makeLines(Trajectory& t1, Trajectory& t2) const
    {
        const OQuaternion turn = OQuaternion::fromRpy(0.0, 0.0, 0.3);
        const Pose start(corner.position() + OVector3d(0.0, 0.3, 0.0), turn.inverse() * corner.orientation());
        const OQuaternion q = corner.orientation();
        const Pose flippedCorner(corner.position(), OQuaternion(-q.w(), -q.x(), -q.y(), -q.z()));
        const Pose end(corner.position() + OVector3d(0.0, 0.0, -0.3), turn * flippedCorner.orientation());
        const Jps startJps = robot.calcJps(start, seed, 0);
        t1 = calcTrajLine(robot.kinematics(), robot.flangeInTcp(), start, corner, startJps, 0.5, 2.0, 0.005, false);
        t2 = calcTrajLine(robot.kinematics(), robot.flangeInTcp(), flippedCorner, end, t1.jpsSequence().back(), 0.5, 2.0, 0.005, false);
    }

    void expectBlended(const Trajectory& original1, const Trajectory& t1, const Trajectory& t2, double radius) const
    {
        ASSERT_EQ(t1.timeStamps().size(), t1.size());
        ASSERT_EQ(t1.tcpPoses().size(), t1.size());
        ASSERT_EQ(t2.timeStamps().size(), t2.size());
        ASSERT_EQ(t2.tcpPoses().size(), t2.size());
        expectStrictlyIncreasing(t1.timeStamps());
        expectStrictlyIncreasing(t2.timeStamps());
        const size_t i1 = blendStartIndex(original1, radius);
        for (size_t k = 0; k < i1; ++k) {
            ASSERT_EQ(t1.jpsSequence()[k], original1.jpsSequence()[k]) << k;
            ASSERT_EQ(t1.tcpPoses()[k], original1.tcpPoses()[k]) << k;
        }
        EXPECT_EQ(t1.jpsSequence().back(), t2.jpsSequence().front());
        EXPECT_EQ(t1.tcpPoses().back(), t2.tcpPoses().front());
        // The corner is cut: the junction lies inside the radius, off the corner.
        const double cut = (t2.tcpPoses().front().position() - corner.position()).norm();
        EXPECT_GT(cut, 1e-3);
        EXPECT_LT(cut, radius);
        for (const Trajectory* traj : {&t1, &t2}) {
            for (size_t k = 0; k < traj->size(); ++k)
                ASSERT_TRUE(robot.calcTcpFk(traj->jpsSequence()[k]).isApprox(traj->tcpPoses()[k], 1e-9)) << k;
            for (size_t k = 1; k < traj->size(); ++k)
                ASSERT_LT((traj->tcpPoses()[k].position() - traj->tcpPoses()[k - 1].position()).norm(), 0.02) << k;
        }
    }

    const Jps seed{0.0, 0.0, 0.0, 0.0, 1.0, 0.0};
    RobotObject robot;
    Pose corner;
};

TEST_F(TrajBlendOnARobot, CartesianMotionsBlendInCartesianSpaceWithoutToolSpin)
{
    Trajectory t1;
    Trajectory t2;
    makeLines(t1, t2);
    ASSERT_GE(t1.size(), 60u); // every sample of 0.3 m at 5 mm solved
    ASSERT_GE(t2.size(), 60u);
    const Trajectory original1 = t1;
    const double originalTurning = turning(t1) + turning(t2);
    Trajectory cartesian1 = t1;
    Trajectory cartesian2 = t2;
    ASSERT_TRUE(cartesianBlend(robot, cartesian1, cartesian2, 0.1));

    trajBlend(robot, t1, t2, MotionType::Line, MotionType::Line, 0.1);
    expectBlended(original1, t1, t2, 0.1);
    EXPECT_EQ(t1.jpsSequence(), cartesian1.jpsSequence());
    EXPECT_EQ(t2.jpsSequence(), cartesian2.jpsSequence());
    // The tool turns no more than along the sharp corner, not a whole turn.
    EXPECT_LT(turning(t1) + turning(t2), originalTurning + 1e-6);
}

TEST_F(TrajBlendOnARobot, JointMotionsBlendInJointSpace)
{
    const Jps a{-0.3, 0.1, 0.1, 0.0, 1.0, 0.0};
    const Jps b{0.3, 0.1, 0.1, 0.0, 1.0, 0.0};
    const Jps c{0.3, 0.4, -0.1, 0.2, 1.0, 0.0};
    Trajectory t1 = calcTrajJoint(robot, a, b, 1.0, 2.0, 0.01);
    Trajectory t2 = calcTrajJoint(robot, b, c, 1.0, 2.0, 0.01);
    corner = t1.tcpPoses().back();
    const Trajectory original1 = t1;
    Trajectory joint1 = t1;
    Trajectory joint2 = t2;
    ASSERT_TRUE(jointBlend(robot, joint1, joint2, 0.1));

    trajBlend(robot, t1, t2, MotionType::Joint, MotionType::Joint, 0.1);
    expectBlended(original1, t1, t2, 0.1);
    EXPECT_EQ(t1.jpsSequence(), joint1.jpsSequence());
    EXPECT_EQ(t2.jpsSequence(), joint2.jpsSequence());
    for (const Trajectory* traj : {&t1, &t2}) {
        for (size_t k = 0; k < traj->size(); ++k)
            EXPECT_EQ(traj->tcpPoses()[k], robot.calcTcpFk(traj->jpsSequence()[k])) << k;
    }
}

TEST_F(TrajBlendOnARobot, CartesianIkFailureFallsBackToTheJointBlend)
{
    // J2 stays at 0.1 on both joint motions and its user limit allows nothing else: the joint blend
    // keeps it, the Cartesian segment would need other values.
    const Jps a{-0.3, 0.1, 0.1, 0.0, 1.0, 0.0};
    const Jps b{0.3, 0.1, 0.1, 0.0, 1.0, 0.0};
    const Jps c{0.3, 0.1, -0.2, 0.2, 1.0, 0.0};
    robot.kinematics()->rJoints()[1].setSoftLimit(RangeF(0.1 - 1e-6, 0.1 + 1e-6));
    Trajectory t1 = calcTrajJoint(robot, a, b, 1.0, 2.0, 0.01);
    Trajectory t2 = calcTrajJoint(robot, b, c, 1.0, 2.0, 0.01);
    corner = t1.tcpPoses().back();
    const Trajectory original1 = t1;
    const Trajectory original2 = t2;

    Trajectory cartesian1 = t1;
    Trajectory cartesian2 = t2;
    EXPECT_FALSE(cartesianBlend(robot, cartesian1, cartesian2, 0.1));
    expectSameTrajectory(cartesian1, original1);
    expectSameTrajectory(cartesian2, original2);
    Trajectory joint1 = t1;
    Trajectory joint2 = t2;
    ASSERT_TRUE(jointBlend(robot, joint1, joint2, 0.1));

    trajBlend(robot, t1, t2, MotionType::Joint, MotionType::Line, 0.1);
    expectBlended(original1, t1, t2, 0.1);
    expectSameTrajectory(t1, joint1);
    expectSameTrajectory(t2, joint2);
}

TEST_F(TrajBlendOnARobot, ZeroRadiusLeavesBothUnchanged)
{
    Trajectory t1;
    Trajectory t2;
    makeLines(t1, t2);
    const Trajectory original1 = t1;
    const Trajectory original2 = t2;
    for (MotionType type : {MotionType::Joint, MotionType::Line}) {
        trajBlend(robot, t1, t2, type, type, 0.0);
        expectSameTrajectory(t1, original1);
        expectSameTrajectory(t2, original2);
    }
}

// Motions of very different step sizes meeting at a corner in front of two sample robots: the blend
// keeps where each motion starts and ends, and opens no gap in the path, the joints or the time.
class BlendOfUnevenSteps : public testing::TestWithParam<const char*>
{
protected:
    BlendOfUnevenSteps() : robot(QString::fromLatin1(GetParam()), QStringLiteral("R1"))
    {
        // The KUKA counts J2 and J3 from the upper arm up and the forearm level.
        if (robot.kinematics()->mastering(1) != 0.0)
            seed = Jps{0.2, -1.3, 1.5, 0.3, 1.0, 0.2};
        robot.setTcpInFlange(Pose(OVector3d(0.0, 0.0, 0.1)));
        corner = robot.calcTcpFk(seed);
    }

    // A line or an arc (bulging along +x) of 0.3 m to or from the corner.
    Trajectory motion(bool arc, const Pose& from, const Pose& to, const Jps& start, double step) const
    {
        if (!arc)
            return calcTrajLine(robot.kinematics(), robot.flangeInTcp(), from, to, start, 0.5, 2.0, step, false);
        const OVector3d via = (from.position() + to.position()) * 0.5 + OVector3d(0.05, 0.0, 0.0);
        return calcTrajCircular(robot, from, via, to, start, 0.5, 2.0, step);
    }

    RobotObject robot;
    Jps seed{0.2, 0.1, 0.1, 0.3, 1.0, 0.2};
    Pose corner;
};

TEST_P(BlendOfUnevenSteps, KeepsTheEndsAndOpensNoGap)
{
    const Pose start(corner.position() + OVector3d(0.0, 0.3, 0.0), corner.orientation());
    const Pose end(corner.position() + OVector3d(0.0, 0.0, -0.3),
                   OQuaternion::fromRpy(0.0, 0.0, 0.3) * corner.orientation());
    const Jps startJps = robot.calcJps(start, seed, 0);
    ASSERT_EQ(startJps.count(), 6);
    int blended = 0;
    for (const auto& [step1, step2] : {std::pair{0.002, 0.04}, std::pair{0.04, 0.002}, std::pair{0.002, 0.002}}) {
        for (bool arc1 : {false, true}) {
            for (bool arc2 : {false, true}) {
                const Trajectory first = motion(arc1, start, corner, startJps, step1);
                ASSERT_FALSE(first.empty());
                const Trajectory second = motion(arc2, corner, end, first.jpsSequence().back(), step2);
                ASSERT_FALSE(second.empty());
                for (double radius : {0.02, 0.1, 0.25, 1.0}) {
                    for (bool cartesian : {false, true}) {
                        SCOPED_TRACE(testing::Message() << "steps " << step1 << ", " << step2 << " arcs " << arc1 << arc2
                                                        << " radius " << radius << " cartesian " << cartesian);
                        Trajectory t1 = first;
                        Trajectory t2 = second;
                        if (!(cartesian ? cartesianBlend(robot, t1, t2, radius) : jointBlend(robot, t1, t2, radius)))
                            continue;
                        ++blended;
                        EXPECT_TRUE(t1.tcpPoses().front().isApprox(first.tcpPoses().front(), 1e-9));
                        EXPECT_EQ(t2.tcpPoses().back(), second.tcpPoses().back());
                        EXPECT_EQ(t2.jpsSequence().back(), second.jpsSequence().back());
                        EXPECT_EQ(t1.jpsSequence().back(), t2.jpsSequence().front());
                        for (const Trajectory* traj : {&t1, &t2}) {
                            ASSERT_EQ(traj->timeStamps().size(), traj->size());
                            ASSERT_EQ(traj->tcpPoses().size(), traj->size());
                            expectStrictlyIncreasing(traj->timeStamps());
                            // A line's or an arc's last interval is at most two steps; the segment's
                            // samples lie closer than the coarse step along so short a cut.
                            for (size_t k = 1; k < traj->size(); ++k) {
                                const double gap = (traj->tcpPoses()[k].position() - traj->tcpPoses()[k - 1].position()).norm();
                                ASSERT_LE(gap, 2.0 * std::max(step1, step2) + 0.01) << k;
                                const Jps& q0 = traj->jpsSequence()[k - 1];
                                const Jps& q1 = traj->jpsSequence()[k];
                                for (uint8_t j = 0; j < 6; ++j)
                                    ASSERT_LE(std::abs(q1[j] - q0[j]), 0.2) << k << " joint " << int(j);
                            }
                        }
                    }
                }
            }
        }
    }
    EXPECT_GE(blended, 60);
}

INSTANTIATE_TEST_SUITE_P(SampleRobots, BlendOfUnevenSteps, testing::Values("abb_irb6660", "kuka_kr6r900sixx"));

} // namespace
} // namespace orvo
