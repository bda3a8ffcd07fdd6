/*
 * Checks the sampling of circular arcs given by a start pose, a via point and a goal pose, first
 * as plain geometry and then on a robot. interpolateArc() yields TCP poses and time stamps without
 * joint values; calcTrajCircular() adds joint values for each pose, starting from a seed. Both are
 * held to the same count, the arc length divided by the step and rounded up, with the exact goal
 * as last sample. Points without a unique circle and unreachable samples give an empty trajectory,
 * while a bad acceleration throws.
 */
#include "trajectory/circular_trajectory.h"

#include <cmath>

#include <Eigen/Geometry>

#include <gtest/gtest.h>

#include <orvo/robot_object.h>
#include <orvo/value_operators.h>

#include "support/random.h"
#include "trajectory/trapezoidal_profile.h"

namespace orvo {
namespace {

struct ArcCase
{
    const char* name;
    OVector3d p1;
    OVector3d p2;
    OVector3d p3;
    double theta; ///< expected arc angle about the unit circle's centre, the origin
};

// The via point alone decides between the two arcs that join the same ends. From (1, 0) to (0,
// -1), a via point at (0.6, 0.8) forces the counterclockwise way of 1.5π, one at -45 degrees the
// clockwise way of 0.5π.
TEST(InterpolateArc, ArcAngleAndSenseThroughTheViaPoint)
{
    const ArcCase cases[] = {
        {"upper half", {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, M_PI},
        {"lower half", {1, 0, 0}, {0, -1, 0}, {-1, 0, 0}, M_PI},
        {"longer arc", {1, 0, 0}, {0.6, 0.8, 0}, {0, -1, 0}, 1.5 * M_PI},
        {"shorter arc", {1, 0, 0}, {std::sqrt(0.5), -std::sqrt(0.5), 0}, {0, -1, 0}, 0.5 * M_PI},
    };
    const double step = 0.01;
    for (const ArcCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Pose from(c.p1, OQuaternion::fromRpy(0.0, 0.0, 0.0));
        const Pose to(c.p3, OQuaternion::fromRpy(0.0, 0.0, 1.0));
        const Trajectory traj = interpolateArc(from, c.p2, to, 0.5, 1.0, step);
        // The radius is 1, so angle and arc length are the same number. The half circle gives
        // ceil(314.16) = 315 samples: 314 of them at 0, 0.01, ... 3.13, then the goal at π.
        ASSERT_EQ(traj.tcpPoses().size(), size_t(std::ceil(c.theta / step)));
        ASSERT_EQ(traj.timeStamps().size(), traj.tcpPoses().size());
        EXPECT_TRUE(traj.jpsSequence().empty());
        EXPECT_DOUBLE_EQ(traj.timeStamps().back(), TrapezoidalProfile(c.theta, 0.5, 1.0).totalTime);
        EXPECT_EQ(traj.tcpPoses().front(), from);
        EXPECT_EQ(traj.tcpPoses().back(), to);

        // On the unit circle, a step of arc apart, passing the via point, turning one way.
        double nearestToVia = 1.0;
        double previousTurn = 0.0;
        for (size_t k = 1; k < traj.tcpPoses().size(); ++k) {
            const OVector3d p = traj.tcpPoses()[k].position();
            const OVector3d previous = traj.tcpPoses()[k - 1].position();
            EXPECT_NEAR(p.norm(), 1.0, 1e-12) << k;
            EXPECT_NEAR(p.z(), 0.0, 1e-12) << k;
            // The last gap is left out because the goal replaces the sample that would follow: it
            // spans more than one step and at most two, for the half circle π - 3.13 = 0.0116.
            if (k + 1 < traj.tcpPoses().size()) {
                EXPECT_NEAR((p - previous).norm(), 2.0 * std::sin(step / 2.0), 1e-12) << k;
            }
            // For two points on the unit circle this is the sine of the angle between them,
            // positive when counterclockwise. The product with the previous value is positive only
            // if both turn the same way and neither is zero; at k = 1 there is no previous turn
            // yet.
            const double turn = OVector3d::crossProduct(previous, p).z();
            if (k > 1) {
                EXPECT_GT(turn * previousTurn, 0.0) << k;
            }
            previousTurn = turn;
            nearestToVia = std::min(nearestToVia, (p - c.p2).norm());
        }
        // Samples lie a step apart along the arc, so one of them must come closer to the via point
        // than a step. An arc run the other way round would miss it.
        EXPECT_LT(nearestToVia, step);
    }
}

TEST(InterpolateArc, OrientationFollowsTheFractionOfTheArc)
{
    const Pose from(OVector3d(1, 0, 0), OQuaternion::fromRpy(0.0, 0.0, 0.0));
    const Pose to(OVector3d(-1, 0, 0), OQuaternion::fromRpy(0.0, 0.0, 1.0));
    const double step = 0.1;
    const Trajectory traj = interpolateArc(from, OVector3d(0, 1, 0), to, 0.5, 1.0, step);
    // The goal yaw is 1 rad, so the yaw of a sample equals its fraction of the arc: sample 10 lies
    // at 1.0 of π and has yaw 0.318. The last sample is skipped, as it is the goal itself and not
    // at step·k.
    for (size_t k = 0; k + 1 < traj.tcpPoses().size(); ++k) {
        const double fraction = step * double(k) / M_PI;
        EXPECT_NEAR(traj.tcpPoses()[k].orientation().toRpy().z(), fraction, 1e-12) << k;
    }
}

TEST(InterpolateArc, ArcsInSpaceStayOnTheirCircle)
{
    test::Random random(5);
    for (int trial = 0; trial < 100; ++trial) {
        const OVector3d centre(random.uniform(-1, 1), random.uniform(-1, 1), random.uniform(-1, 1));
        const double radius = random.uniform(0.05, 1.0);
        const OQuaternion plane = random.rotation();
        const double a2 = random.uniform(0.2, 3.0);
        // The via point is at least 0.2 rad from both ends, and a3 stays below 6.0, short of the
        // full turn of 6.28. The three points are therefore distinct and the arc from 0 over a2 to
        // a3 is the one expected.
        const double a3 = a2 + random.uniform(0.2, 3.0);
        const auto onCircle = [&](double angle) {
            return centre + plane * OVector3d(radius * std::cos(angle), radius * std::sin(angle), 0.0);
        };
        SCOPED_TRACE(testing::Message() << "trial " << trial);
        const Pose from(onCircle(0.0), random.rotation());
        const Pose to(onCircle(a3), random.rotation());
        const double step = 0.005;
        const Trajectory traj = interpolateArc(from, onCircle(a2), to, 1.0, 2.0, step);
        // The step is a length here, so the angle is multiplied by the radius first. The smallest
        // arc possible, 0.05 · 0.4 = 0.02 m, still gives about four samples.
        ASSERT_EQ(traj.tcpPoses().size(), size_t(std::ceil(radius * a3 / step)));
        for (const Pose& pose : traj.tcpPoses())
            ASSERT_NEAR((pose.position() - centre).norm(), radius, 1e-9);
        for (size_t k = 1; k < traj.timeStamps().size(); ++k)
            ASSERT_GT(traj.timeStamps()[k], traj.timeStamps()[k - 1]);
    }
}

TEST(InterpolateArc, PointsThatDetermineNoCircleGiveAnEmptyTrajectory)
{
    const Pose from(OVector3d(0, 0, 0));
    const Pose to(OVector3d(1, 1, 1));
    // In turn: three points on a line, a via point equal to the start, a goal equal to the start,
    // and a NaN coordinate. Speed, acceleration and step are valid, so the result is empty rather
    // than an exception.
    EXPECT_TRUE(interpolateArc(from, OVector3d(0.5, 0.5, 0.5), to, 1.0, 1.0, 0.01).tcpPoses().empty());
    EXPECT_TRUE(interpolateArc(from, OVector3d(0, 0, 0), to, 1.0, 1.0, 0.01).tcpPoses().empty());
    EXPECT_TRUE(interpolateArc(from, OVector3d(1, 1, 1), from, 1.0, 1.0, 0.01).tcpPoses().empty());
    EXPECT_TRUE(interpolateArc(from, OVector3d(NAN, 0, 0), to, 1.0, 1.0, 0.01).tcpPoses().empty());
}

TEST(CalcTrajCircular, ArcOnASampleRobotReproducesEverySample)
{
    RobotObject robot(QStringLiteral("abb_irb6660"), QStringLiteral("R1"));
    ASSERT_TRUE(robot.isValid());
    robot.setTcpInFlange(Pose(OVector3d(0.0, 0.0, 0.15)));
    const Jps seed{0.0, 0.0, 0.0, 0.0, 1.0, 0.0};
    // The start is the forward kinematics of the seed, so the seed already solves the first
    // sample. The tool has to be set before this call, or start would belong to another TCP.
    const Pose start = robot.calcTcpFk(seed);
    // A vertical half circle of radius 0.3 m in front of the robot, through a via point below; the tool
    // turns by 0.5 rad.
    const OVector3d centre = start.position() + OVector3d(0.0, 0.3, 0.0);
    const Pose to(centre + OVector3d(0.0, 0.3, 0.0), OQuaternion::fromRpy(0.0, 0.0, 0.5) * start.orientation());
    const OVector3d via = centre + OVector3d(0.0, 0.0, -0.3);
    const Trajectory traj = calcTrajCircular(robot, start, via, to, seed, 0.5, 1.0, 0.01);
    ASSERT_EQ(traj.size(), size_t(std::ceil(0.3 * M_PI / 0.01)));
    ASSERT_EQ(traj.timeStamps().size(), traj.size());
    // The half angle of a diametral chord comes from asin near 1, good to about 1e-8.
    EXPECT_NEAR(traj.timeStamps().back(), TrapezoidalProfile(0.3 * M_PI, 0.5, 1.0).totalTime, 1e-7);
    for (size_t k = 0; k < traj.size(); ++k) {
        EXPECT_NEAR((traj.tcpPoses()[k].position() - centre).norm(), 0.3, 1e-9) << k;
        // Forward kinematics of the joint values must return the sampled pose, which checks the
        // inverse solution without fixing which of several solutions is chosen.
        EXPECT_TRUE(robot.calcTcpFk(traj.jpsSequence()[k]).isApprox(traj.tcpPoses()[k], 1e-9)) << k;
    }
    EXPECT_EQ(traj.tcpPoses().back(), to);
}

TEST(CalcTrajCircular, AnUnreachableSampleOrNoCircleGivesAnEmptyTrajectory)
{
    RobotObject robot(QStringLiteral("abb_irb6660"), QStringLiteral("R1"));
    const Jps seed{0.0, 0.0, 0.0, 0.0, 1.0, 0.0};
    const Pose start = robot.calcTcpFk(seed);
    // An arc of radius 2 m leaves the robot's reach of about 1.9 m.
    const OVector3d centre = start.position() + OVector3d(0.0, 2.0, 0.0);
    const Pose to(centre + OVector3d(0.0, 2.0, 0.0), start.orientation());
    EXPECT_TRUE(calcTrajCircular(robot, start, centre + OVector3d(2.0, 0.0, 0.0), to, seed, 0.5, 1.0, 0.05).empty());
    const Pose ahead(start.position() + OVector3d(0.0, 0.2, 0.0), start.orientation());
    // The via point is the midpoint of the straight line to the goal, so no circle exists although
    // every point is near the start.
    EXPECT_TRUE(calcTrajCircular(robot, start, start.position() + OVector3d(0.0, 0.1, 0.0), ahead, seed, 0.5, 1.0, 0.01).empty());
    // This via point lies off the line and defines a circle of radius 0.1, so the exception can
    // only come from the negative acceleration.
    EXPECT_THROW(calcTrajCircular(robot, start, start.position() + OVector3d(0.0, 0.1, 0.1), ahead, seed, 0.5, -1.0, 0.01), std::invalid_argument);
}

} // namespace
} // namespace orvo
