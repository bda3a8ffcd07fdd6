/*
 * Checks straight-line motion from the bare interpolation up to the planned robot trajectory.
 * interpolateLine turns two poses into timed TCP samples, slerpLongWay supplies the rotation along
 * the longer arc, and hasJointJump looks for leaps between neighbouring joint vectors.
 * calcTrajLine is then tested on robot models, where its joint vectors are put through FK and
 * compared with the poses it returned. An empty trajectory is its answer when a line can't be
 * followed, so the random tests skip empty results and demand a minimum number of solved lines.
 * Invalid parameters are expected as exceptions instead.
 */
#include "trajectory/line_trajectory.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include <Eigen/Geometry>

#include <gtest/gtest.h>

#include <orvo/value_operators.h>

#include "support/bare_model.h"
#include "support/random.h"
#include "support/sample_robots.h"
#include "support/six_axis_arm.h"
#include "trajectory/trapezoidal_profile.h"

namespace orvo {
namespace {

// The result lies in [0, π] and ignores the quaternions' signs, so q and -q are 0 apart. It can't
// tell which way round a rotation went; tests that need this add up small steps or look at an
// angle with its sign.
double angleBetween(const OQuaternion& a, const OQuaternion& b)
{
    return a.toEigen().angularDistance(b.toEigen());
}

double quaternionNorm(const OQuaternion& q)
{
    return std::sqrt(OQuaternion::dotProduct(q, q));
}

TEST(InterpolateLine, SamplesByPathLengthAndTimesWithTheProfile)
{
    struct Case
    {
        double length;
        std::vector<double> positions;
        std::vector<double> times;
    };
    // Velocity 0.5 and acceleration 1: the acceleration ends at 0.125, the deceleration begins
    // 0.125 before the end. The sample one step before the end is replaced by the end.
    const TrapezoidalProfile longer(1.1, 0.5, 1.0);
    // The profile needs 0.5 s to reach full speed and covers 0.125 in it, so position 0.25 is
    // reached at 0.5 + 0.125 / 0.5 = 0.75. Length 1.0 takes 0.5 + 0.75 / 0.5 + 0.5 = 2.5 in total.
    // Length 1.1 gives 5 samples, the last at 1.1 where the regular grid would have 1.0, so the
    // final interval is longer than a step.
    const Case cases[] = {
        {1.0, {0.0, 0.25, 0.5, 1.0}, {0.0, 0.75, 1.25, 2.5}},
        {1.1, {0.0, 0.25, 0.5, 0.75, 1.1}, {0.0, 0.75, 1.25, 1.75, longer.totalTime}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const Pose from(OVector3d(0.2, -0.1, 0.4), OQuaternion::fromRpy(0.1, 0.2, 0.3));
        const Pose to(from.position() + OVector3d(0.0, c.length, 0.0), from.orientation());
        const Trajectory traj = interpolateLine(from, to, 0.5, 1.0, 0.25, false);
        EXPECT_TRUE(traj.jpsSequence().empty());
        ASSERT_EQ(traj.tcpPoses().size(), c.positions.size());
        ASSERT_EQ(traj.timeStamps().size(), c.times.size());
        for (size_t k = 0; k < c.positions.size(); ++k) {
            EXPECT_DOUBLE_EQ(traj.timeStamps()[k], c.times[k]) << k;
            EXPECT_NEAR(traj.tcpPoses()[k].position().y() - from.position().y(), c.positions[k], 1e-15) << k;
            EXPECT_TRUE(traj.tcpPoses()[k].isApprox(Pose(traj.tcpPoses()[k].position(), from.orientation()), 1e-12));
        }
        // Both ends are compared exactly, without a tolerance: they must be the given poses, not
        // results of the interpolation.
        EXPECT_EQ(traj.tcpPoses().front(), from);
        EXPECT_EQ(traj.tcpPoses().back(), to);
    }
}

// With a single sample the end wins over the start, so such a trajectory doesn't contain its start
// pose and its first time isn't 0.
TEST(InterpolateLine, LineShorterThanAStepIsTheEndAtTheTotalTime)
{
    const Pose from(OVector3d(0.0, 0.0, 0.0));
    const Pose to(OVector3d(0.0, 0.0, 0.1));
    const Trajectory traj = interpolateLine(from, to, 1.0, 4.0, 0.25, false);
    ASSERT_EQ(traj.tcpPoses().size(), 1u);
    EXPECT_EQ(traj.tcpPoses().front(), to);
    EXPECT_EQ(traj.timeStamps().front(), TrapezoidalProfile(0.1, 1.0, 4.0).totalTime);
}

TEST(InterpolateLine, ZeroLengthIsEmpty)
{
    const Pose pose(OVector3d(1.0, 2.0, 3.0), OQuaternion::fromRpy(0.3, 0.2, 0.1));
    EXPECT_TRUE(interpolateLine(pose, pose, 1.0, 1.0, 0.01, false).tcpPoses().empty());
    // -q is the same orientation.
    const OQuaternion q = pose.orientation();
    const Pose flipped(pose.position(), OQuaternion(-q.w(), -q.x(), -q.y(), -q.z()));
    // Even with the long way requested, opposite signs must not be taken for a whole turn of the
    // tool.
    EXPECT_TRUE(interpolateLine(pose, flipped, 1.0, 1.0, 0.01, true).tcpPoses().empty());
}

// Without any translation, half the rotation angle takes the place of the path length in both
// sampling and timing. Here that is π/4, about 0.785, which at a step of 0.05 gives 16 samples
// that turn 0.1 rad each.
TEST(InterpolateLine, PureRotationIsRuledByHalfItsAngle)
{
    const OVector3d centre(0.3, 0.3, 0.3);
    const Pose from(centre, OQuaternion::fromRpy(0.0, 0.0, 0.0));
    const Pose to(centre, OQuaternion::fromRpy(0.0, 0.0, M_PI / 2));
    const double step = 0.05;
    const Trajectory traj = interpolateLine(from, to, 1.0, 1.0, step, false);
    ASSERT_EQ(traj.tcpPoses().size(), size_t(std::ceil((M_PI / 4) / step)));
    EXPECT_DOUBLE_EQ(traj.timeStamps().back(), TrapezoidalProfile(M_PI / 4, 1.0, 1.0).totalTime);
    // Equal turns of the full angle per step of half the angle, about z, the shorter way.
    for (size_t k = 0; k + 1 < traj.tcpPoses().size(); ++k) {
        const Pose& pose = traj.tcpPoses()[k];
        EXPECT_EQ(pose.position(), centre);
        EXPECT_NEAR(angleBetween(pose.orientation(), from.orientation()), 2.0 * step * double(k), 1e-12) << k;
        // The angle about z carries a sign, which the distance checked above doesn't, so a turn in
        // the wrong direction fails here.
        EXPECT_NEAR(pose.orientation().toRpy().z(), 2.0 * step * double(k), 1e-12) << k;
    }
}

TEST(InterpolateLine, LongWayTurnsAlongTheComplementaryArc)
{
    const Pose from(OVector3d(0.0, 0.0, 0.0), OQuaternion::fromRpy(0.0, 0.0, 0.0));
    const Pose to(OVector3d(1.0, 0.0, 0.0), OQuaternion::fromRpy(0.0, 0.0, M_PI / 2));
    for (bool longWay : {false, true}) {
        SCOPED_TRACE(longWay);
        const Trajectory traj = interpolateLine(from, to, 1.0, 1.0, 0.01, longWay);
        // The two end orientations are π/2 apart in both runs, so only the sum over the small
        // steps tells the short way from the long one.
        double turned = 0.0;
        for (size_t k = 1; k < traj.tcpPoses().size(); ++k) {
            const OQuaternion& q = traj.tcpPoses()[k].orientation();
            EXPECT_NEAR(quaternionNorm(q), 1.0, 1e-12) << k;
            turned += angleBetween(traj.tcpPoses()[k - 1].orientation(), q);
        }
        EXPECT_NEAR(turned, longWay ? 1.5 * M_PI : 0.5 * M_PI, 1e-9);
    }
}

// The two quaternions describe one orientation, so there is no rotation axis to follow. The tool
// has to stay still while the position moves 0.5, which at a step of 0.1 makes 5 samples.
TEST(InterpolateLine, LongWayBetweenOppositeQuaternionsKeepsTheOrientation)
{
    const OQuaternion q = OQuaternion::fromRpy(0.4, -0.2, 1.0);
    const Pose from(OVector3d(0.0, 0.0, 0.0), q);
    const Pose to(OVector3d(0.0, 0.5, 0.0), OQuaternion(-q.w(), -q.x(), -q.y(), -q.z()));
    const Trajectory traj = interpolateLine(from, to, 1.0, 1.0, 0.1, true);
    ASSERT_EQ(traj.tcpPoses().size(), 5u);
    // The last sample is skipped because the end pose carries the negated quaternion.
    for (size_t k = 0; k + 1 < traj.tcpPoses().size(); ++k)
        EXPECT_EQ(traj.tcpPoses()[k].orientation(), q) << k;
}

TEST(InterpolateLine, RefusesTooManySamplesAndNonFinitePoses)
{
    const Pose from(OVector3d(0.0, 0.0, 0.0));
    const Pose to(OVector3d(1.0, 0.0, 0.0));
    // Exactly a million samples are still accepted. The step of 0.999e-6 below would need about
    // 1,001,001 and is refused.
    EXPECT_NO_THROW(interpolateLine(from, to, 1.0, 1.0, 1e-6, false));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        Pose to;
        double step;
    };
    for (const Case& c : {Case{to, 0.999e-6}, Case{Pose(OVector3d(nan, 0.0, 0.0)), 0.01},
                          Case{Pose(OVector3d(0.0, inf, 0.0)), 0.01}}) {
        try {
            interpolateLine(from, c.to, 0.5, 2.0, c.step, false);
            ADD_FAILURE() << "no exception for step " << c.step;
        } catch (const std::invalid_argument& e) {
            // The text is the same whichever argument was refused, with the velocity and
            // acceleration of the call printed to six decimals.
            EXPECT_STREQ(e.what(), "Invalid vel_max:0.500000 or acc_max:2.000000");
        }
    }
}

TEST(SlerpLongWay, EndsAtBothOrientationsAlongTheLongerArc)
{
    test::Random random(11);
    for (int trial = 0; trial < 200; ++trial) {
        const OQuaternion q1 = random.rotation();
        const OQuaternion q2 = random.rotation();
        SCOPED_TRACE(testing::Message() << "trial " << trial);
        const double shortAngle = angleBetween(q1, q2);
        EXPECT_NEAR(angleBetween(slerpLongWay(q1, q2, 0.0), q1), 0.0, 1e-9);
        EXPECT_NEAR(angleBetween(slerpLongWay(q1, q2, 1.0), q2), 0.0, 1e-9);
        // For a short angle of 1.0 rad the long way is 2π - 1.0, about 5.283, so the middle lies
        // about 2.642 rad from both ends. Halfway along the short way would give 0.5.
        const OQuaternion middle = slerpLongWay(q1, q2, 0.5);
        EXPECT_NEAR(quaternionNorm(middle), 1.0, 1e-12);
        // Half of the longer rotation from either end.
        EXPECT_NEAR(angleBetween(q1, middle), M_PI - 0.5 * shortAngle, 1e-9);
        EXPECT_NEAR(angleBetween(q2, middle), M_PI - 0.5 * shortAngle, 1e-9);
    }
}

// Without a usable axis between the two quaternions the first is returned unchanged for each u,
// even at u = 1 where the second would be expected. The comparison is exact, so nearly equal input
// must not be blended or normalized either.
TEST(SlerpLongWay, EqualOrOppositeQuaternionsGiveTheFirst)
{
    const OQuaternion q = OQuaternion::fromRpy(0.3, -1.1, 2.0);
    const OQuaternion nearlyQ(q.w() + 1e-12, q.x(), q.y(), q.z() - 1e-12);
    for (double u : {0.0, 0.25, 0.5, 1.0}) {
        EXPECT_EQ(slerpLongWay(q, q, u), q) << u;
        EXPECT_EQ(slerpLongWay(q, nearlyQ, u), q) << u;
        EXPECT_EQ(slerpLongWay(q, OQuaternion(-q.w(), -q.x(), -q.y(), -q.z()), u), q) << u;
    }
}

TEST(HasJointJump, FlagsMovesAboveAQuarterTurn)
{
    struct Case
    {
        double change;
        bool jump;
    };
    // The limit itself is not a jump, but the next double above it is. The negative change shows
    // that the size counts, not the direction.
    for (const Case& c : {Case{M_PI / 2, false}, Case{std::nextafter(M_PI / 2, 4.0), true}, Case{-2.0, true}}) {
        SCOPED_TRACE(c.change);
        Trajectory traj;
        traj.push_back(0.0, Jps{0.0, 0.0}, Pose());
        traj.push_back(1.0, Jps{0.1, 0.0}, Pose());
        // The tested change sits in the second joint and between the last two samples, so a scan
        // that stopped at the first joint or the first pair would miss it.
        traj.push_back(2.0, Jps{0.1, c.change}, Pose());
        EXPECT_EQ(hasJointJump(traj), c.jump);
    }
    EXPECT_FALSE(hasJointJump(Trajectory()));
}

TEST(HasJointJump, ScansSamplesWithTimeStampsOnly)
{
    Trajectory traj;
    traj.push_back(0.0, Jps{0.0}, Pose());
    // Two joint vectors but one time stamp: the leap of 3 rad isn't seen until the second sample
    // has its time. The missing second pose plays no part.
    traj.jpsSequence().push_back(Jps{3.0});
    EXPECT_FALSE(hasJointJump(traj));
    traj.timeStamps().push_back(1.0);
    EXPECT_TRUE(hasJointJump(traj));
}

// A tool 0.1 m out along the flange's z, tilted about x.
const Pose kTcpInFlange(OVector3d(0.0, 0.0, 0.1), OQuaternion::fromRpy(0.1, 0.0, 0.0));

// Runs the joint vectors back through FK and the tool, so the trajectory must have been planned
// with kTcpInFlange. The sizes are asserted first because the loop indexes both sequences. A
// failed ASSERT leaves this function only; the caller carries on.
void expectSolvedSamplesReproduceTheirPoses(const RobotKinematics& model, const Trajectory& traj)
{
    ASSERT_EQ(traj.timeStamps().size(), traj.size());
    ASSERT_EQ(traj.tcpPoses().size(), traj.size());
    for (size_t k = 0; k < traj.size(); ++k) {
        const Pose tcp = model.calcFlangeFk(traj.jpsSequence()[k]) * kTcpInFlange;
        EXPECT_TRUE(tcp.isApprox(traj.tcpPoses()[k], 1e-9)) << "sample " << k;
    }
}

/// Plans lines, orientation kept, from random joint values to points up to @p reach away along each axis,
/// checks every solved sample and returns how many lines were solved; a line that leaves the workspace or
/// crosses a singularity is empty and not counted.
int countReproducedRandomLines(const RobotKinematics& robot, test::Random& random, int trials, const OVector3d& reach,
                               double step)
{
    int lines = 0;
    for (int trial = 0; trial < trials; ++trial) {
        const Jps q = test::drawJpsInLimits(robot, random);
        // The start is computed from q, so q solves it exactly and can serve as the seed below.
        const Pose from = robot.calcFlangeFk(q) * kTcpInFlange;
        const OVector3d move(random.uniform(-1, 1) * reach.x(), random.uniform(-1, 1) * reach.y(), random.uniform(-1, 1) * reach.z());
        const Pose to(from.position() + move, from.orientation());
        SCOPED_TRACE(testing::Message() << "trial " << trial << " q " << q.toString());
        // The planner takes the flange in the TCP frame, the inverse of the tool offset used with
        // FK.
        const Trajectory traj = calcTrajLine(&robot, kTcpInFlange.inverse(), from, to, q, 0.5, 2.0, step, false);
        if (traj.empty())
            continue;
        ++lines;
        expectSolvedSamplesReproduceTheirPoses(robot, traj);
    }
    // Callers have to demand a minimum of this count, since a planner that returned nothing but
    // empty trajectories would pass every check in the loop.
    return lines;
}

TEST(CalcTrajLine, OneMetreLineIsTimedAndSolved)
{
    const test::SixAxisArm arm;
    const Jps middle{0.0, 0.3, -0.2, 0.0, 1.2, 0.0};
    const Pose centre = arm.calcFlangeFk(middle) * kTcpInFlange;
    const Pose from(centre.position() + OVector3d(0.0, -0.5, 0.0), centre.orientation());
    const Pose to(centre.position() + OVector3d(0.0, 0.5, 0.0), centre.orientation());
    // The seed belongs to the middle of the line, not to its start, so the first solution is
    // searched from joint values half a metre away.
    const Trajectory traj = calcTrajLine(&arm, kTcpInFlange.inverse(), from, to, middle, 0.5, 1.0, 0.25, false);
    ASSERT_EQ(traj.size(), 4u);
    EXPECT_EQ(traj.timeStamps(), (std::vector<double>{0.0, 0.75, 1.25, 2.5}));
    const double offsets[] = {-0.5, -0.25, 0.0, 0.5};
    for (size_t k = 0; k < 4; ++k)
        EXPECT_NEAR(traj.tcpPoses()[k].position().y() - centre.position().y(), offsets[k], 1e-15) << k;
    expectSolvedSamplesReproduceTheirPoses(arm, traj);
    // Sample 2 lies 0.5 along the line, at the centre pose. Getting the original joint values back
    // shows that the solutions stayed on the same IK branch.
    EXPECT_TRUE(traj.jpsSequence()[2].isApprox(middle, 1e-9));
}

TEST(CalcTrajLine, RandomShortLinesReproduceEverySample)
{
    const test::SixAxisArm arm;
    test::Random random(21);
    int lines = 0;
    for (int trial = 0; trial < 60; ++trial) {
        const Jps q{random.uniform(-2, 2), random.uniform(-0.5, 0.8), random.uniform(-0.8, 0.5),
                    random.uniform(-2, 2), random.uniform(0.4, 1.8), random.uniform(-2, 2)};
        const Pose from = arm.calcFlangeFk(q) * kTcpInFlange;
        // The turn is multiplied from the left, so it's about the base frame's z axis and not the
        // tool's.
        const Pose to(from.position() + OVector3d(random.uniform(-0.1, 0.1), random.uniform(-0.1, 0.1), random.uniform(-0.1, 0.1)),
                      OQuaternion::fromAngleAxis(random.uniform(0.0, 0.3), OVector3d(0, 0, 1)) * from.orientation());
        SCOPED_TRACE(testing::Message() << "trial " << trial << " q " << q.toString());
        // The moves are at most 0.1 along each axis, so up to about 0.173 long, or 18 samples at
        // this step if the translation sets the length.
        const Trajectory traj = calcTrajLine(&arm, kTcpInFlange.inverse(), from, to, q, 0.5, 2.0, 0.01, false);
        if (traj.empty())
            continue; // the line left the workspace or crossed a singularity
        ++lines;
        expectSolvedSamplesReproduceTheirPoses(arm, traj);
        for (size_t k = 1; k < traj.size(); ++k)
            EXPECT_GT(traj.timeStamps()[k], traj.timeStamps()[k - 1]);
    }
    EXPECT_GT(lines, 40);
}

TEST(CalcTrajLine, SampleRobotsReproduceEverySample)
{
    test::Random random(22);
    for (const std::string& type : test::sampleRobotTypes()) {
        SCOPED_TRACE(type);
        // The temporary robot lives until the end of this full expression, long enough for the
        // call that uses it.
        EXPECT_GT(countReproducedRandomLines(*test::createRobot(type), random, 20, OVector3d(0.1, 0.1, 0.1), 0.005), 5);
    }
}

TEST(CalcTrajLine, ShorterThanAStepIsTheSolvedEnd)
{
    const test::SixAxisArm arm;
    const Jps q{0.2, 0.3, -0.2, 0.1, 1.0, 0.3};
    const Pose from = arm.calcFlangeFk(q) * kTcpInFlange;
    const Pose to(from.position() + OVector3d(0.0, 0.0, 0.02), from.orientation());
    const Trajectory traj = calcTrajLine(&arm, kTcpInFlange.inverse(), from, to, q, 0.5, 2.0, 0.25, false);
    ASSERT_EQ(traj.size(), 1u);
    EXPECT_EQ(traj.tcpPoses().front(), to);
    // Reaching 0.5 at acceleration 2 takes 0.0625, more than the line has, so it speeds up and
    // brakes without cruising: 2 * sqrt(0.02 / 2) = 0.2 in total.
    EXPECT_DOUBLE_EQ(traj.timeStamps().front(), TrapezoidalProfile(0.02, 0.5, 2.0).totalTime);
    expectSolvedSamplesReproduceTheirPoses(arm, traj);
}

// interpolateLine returns no samples for equal poses, whereas the planner still has to return one,
// so that an empty result keeps its meaning of a line that can't be followed.
TEST(CalcTrajLine, ZeroLengthIsTheSeedAtTheEndWithoutIk)
{
    // The model has no IK solution at all: none is asked for.
    const test::BareModel model(RobotKinematics::AlgoType::SphericalWrist, 6);
    const Pose pose(OVector3d(0.5, 0.1, 0.3), OQuaternion::fromRpy(0.1, 0.2, 0.3));
    const Jps seed{0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
    const Trajectory traj = calcTrajLine(&model, Pose(), pose, pose, seed, 1.0, 1.0, 0.01, false);
    ASSERT_EQ(traj.size(), 1u);
    EXPECT_EQ(traj.timeStamps().front(), 0.0);
    EXPECT_EQ(traj.jpsSequence().front(), seed);
    EXPECT_EQ(traj.tcpPoses().front(), pose);
}

TEST(CalcTrajLine, LineLeavingTheReachIsEmpty)
{
    // A line is one motion from its start to its goal: when the reach ends at its goal, inside it, or
    // at a singularity no solution passes, no part of it is returned as if it were the whole line.
    // The TCP is the flange here.
    const test::SixAxisArm arm;
    // The cases below hold plain pointers to these models, so the models must be declared first
    // and outlive them.
    const std::unique_ptr<RobotKinematics> kuka = test::createRobot("kuka_kr6r900sixx");
    test::SixAxisArm stiffElbow;
    // J3 bends little: the wrist centre keeps about 0.9 m from the shoulder, so the chord between two
    // J2 positions runs inside the ring it can reach.
    stiffElbow.rJoints()[2].setSoftLimit(RangeF(-0.1, 0.1));
    const Jps q{0.0, 0.3, -0.2, 0.0, 1.2, 0.0};
    const Pose reachable = arm.calcFlangeFk(q);
    const Jps upper{0.0, 0.5, 0.0, 0.0, 1.0, 0.0};
    const Pose upperPose = stiffElbow.calcFlangeFk(upper);
    const Pose lowerPose = stiffElbow.calcFlangeFk(Jps{0.0, -0.5, 0.0, 0.0, 1.0, 0.0});
    const OQuaternion down = OQuaternion::fromRpy(0.0, M_PI, 0.0);
    struct Case
    {
        const char* name;
        const RobotKinematics* model;
        Pose from;
        Pose to;
        Jps seed;
        bool goalReachable;
    };
    // The last flag separates the causes: where the goal is solvable, an empty result has to come
    // from inside the line. The third line is 0.6 long, so at a step of 0.01 its sample 30 falls
    // on x = 0.
    const Case cases[] = {
        {"ends out of reach", &arm, reachable, Pose(reachable.position() + OVector3d(1.0, 0.0, 0.0), reachable.orientation()),
         q, false},
        {"middle out of reach", &stiffElbow, upperPose, lowerPose, upper, true},
        // The wrist centre lies 0.08 m above the flange: one sample puts it on the J1 axis.
        {"through the shoulder singularity", kuka.get(), Pose(OVector3d(0.3, 0.0, 0.8), down),
         Pose(OVector3d(-0.3, 0.0, 0.8), down), Jps{0.0, -1.2, 1.3, 0.0, 1.0, 0.0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The start is solved first and asserted, so none of the lines can come back empty merely
        // because its beginning is out of reach.
        const Jps start = c.model->calcJpsFlangeIk(c.from, c.seed, 0);
        ASSERT_EQ(start.count(), 6);
        EXPECT_EQ(c.model->calcJpsFlangeIk(c.to, start, 0).count(), c.goalReachable ? 6 : 0);
        EXPECT_TRUE(calcTrajLine(c.model, Pose(), c.from, c.to, start, 0.5, 1.0, 0.01, false).empty());
    }
}

TEST(CalcTrajLine, NoSolutionOrAJointJumpGivesAnEmptyTrajectory)
{
    const test::BareModel unsolvable(RobotKinematics::AlgoType::SphericalWrist, 6);
    const Pose from(OVector3d(0.5, 0.0, 0.5));
    const Pose to(OVector3d(0.5, 0.3, 0.5));
    EXPECT_TRUE(calcTrajLine(&unsolvable, Pose(), from, to, Jps(6, 0.0), 1.0, 1.0, 0.01, false).empty());

    // Behind the arm with J1 limited to [-π, π]: crossing the -x axis, J1 has to leap by a whole turn.
    const test::SixAxisArm arm(CoupledType::NoCoupling, "", Jps(6, 0.0), {}, RangeF(-1, 1), RangeF(-1, 1), M_PI);
    // Seen from the base, the start lies in direction -2.74 rad and the end in direction +2.74.
    // The short way between them leads through ±π, where J1 has its limits.
    const Pose behindFrom(OVector3d(-0.7, -0.3, 0.6), OQuaternion::fromRpy(0.0, M_PI, 0.0));
    const Pose behindTo(OVector3d(-0.7, 0.3, 0.6), OQuaternion::fromRpy(0.0, M_PI, 0.0));
    const Jps seed = arm.calcJpsFlangeIk(behindFrom, Jps{-2.8, 0.3, 0.3, 0.0, 1.0, 0.0}, 0);
    ASSERT_EQ(seed.count(), 6);
    // Repeats the planning by hand to show that IK does find solutions and that the jump exists.
    // Without this, the empty result at the end could just as well come from a failed IK.
    Trajectory solved = interpolateLine(behindFrom, behindTo, 0.5, 1.0, 0.05, false);
    ASSERT_TRUE(solved.calcJpsSequence(&arm, seed, Pose(), true));
    // hasJointJump looks no further than the time stamps reach, so the lengths must agree for its
    // answer to cover the whole line.
    ASSERT_EQ(solved.size(), solved.timeStamps().size());
    ASSERT_TRUE(hasJointJump(solved));
    EXPECT_TRUE(calcTrajLine(&arm, Pose(), behindFrom, behindTo, seed, 0.5, 1.0, 0.05, false).empty());
}

TEST(CalcTrajLine, RefusesInvalidParametersBeforeAnyWork)
{
    const test::BareModel model(RobotKinematics::AlgoType::SphericalWrist, 6);
    const Pose pose;
    for (double step : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        try {
            // Start and goal are equal on purpose: the step has to be refused before the
            // zero-length case gets a chance to return its single sample.
            calcTrajLine(&model, Pose(), pose, pose, Jps(), 1.0, 1.0, step, false);
            ADD_FAILURE() << "no exception for step " << step;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Invalid vel_max:1.000000 or acc_max:1.000000");
        }
    }
}

TEST(CalcTrajLine, RobotsOfTheOtherClosedFormFamiliesReproduceEverySample)
{
    // The general spherical wrist, offset wrists on generated solvers, a five-axis and a painting arm.
    test::Random random(23);
    for (const char* type : {"staubli_tx2_60", "abb_crb15000", "rokae_sr4", "generic_painting"}) {
        SCOPED_TRACE(type);
        EXPECT_GT(countReproducedRandomLines(*test::createRobot(type), random, 6, OVector3d(0.05, 0.05, 0.05), 0.01), 0);
    }
    // A five-axis arm keeps a tool orientation only while J1 stands: vertical lines.
    EXPECT_GT(countReproducedRandomLines(*test::createRobot("generic_five_axis"), random, 6, OVector3d(0, 0, 0.05), 0.01), 0);
}

} // namespace
} // namespace orvo
