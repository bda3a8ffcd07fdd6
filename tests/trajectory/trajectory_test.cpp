/*
 * Exercises the Trajectory container and its derived quantities on small hand-made sequences of
 * time stamps, joint vectors and poses. ramp() gives sample i the value i in all three sequences,
 * so after an erase or a reversal the values tell which samples remain and in what order. The
 * velocity tests use three samples and ask for the middle one, since a central difference needs a
 * neighbour on both sides. Several tests change one sequence alone through its accessor, to cover
 * sequences of unequal length.
 */
#include <orvo/trajectory.h>

#include <cmath>

#include <gtest/gtest.h>

#include <orvo/value_operators.h>

#include "support/random.h"

namespace orvo {
namespace {

Pose poseAt(double x)
{
    return Pose(OVector3d(x, 0.0, 0.0));
}

// Samples i = 0 .. n-1 at time i, joint value i and x = i.
Trajectory ramp(size_t n)
{
    Trajectory traj;
    for (size_t i = 0; i < n; ++i)
        traj.push_back(double(i), Jps{double(i)}, poseAt(double(i)));
    return traj;
}

TEST(Trajectory, OneSampleConstructorStampsZero)
{
    const Trajectory traj(Jps{1.0, 2.0}, poseAt(3.0));
    ASSERT_EQ(traj.size(), 1u);
    EXPECT_EQ(traj.timeStamps(), std::vector<double>{0.0});
    EXPECT_EQ(traj.jpsSequence().front(), (Jps{1.0, 2.0}));
    EXPECT_EQ(traj.tcpPoses().front(), poseAt(3.0));
    EXPECT_TRUE(Trajectory().empty());
}

TEST(Trajectory, EraseRemovesTheRangeFromAllSequences)
{
    Trajectory traj = ramp(6);
    // The range is half-open, so equal bounds remove nothing.
    traj.erase(2, 2);
    EXPECT_EQ(traj.size(), 6u);
    // Samples 1, 2 and 3 go and sample 4 moves to index 1. The stamps are not shifted to close the
    // gap, so the time now jumps from 0 to 4.
    traj.erase(1, 4);
    ASSERT_EQ(traj.size(), 3u);
    EXPECT_EQ(traj.timeStamps(), (std::vector<double>{0.0, 4.0, 5.0}));
    EXPECT_EQ(traj.jpsSequence()[1], Jps{4.0});
    EXPECT_EQ(traj.tcpPoses()[2], poseAt(5.0));

    // A sequence still being filled is erased within its own length.
    traj.tcpPoses().resize(1);
    traj.erase(0, 3);
    EXPECT_TRUE(traj.timeStamps().empty());
    EXPECT_TRUE(traj.jpsSequence().empty());
    EXPECT_TRUE(traj.tcpPoses().empty());
}

TEST(Trajectory, ClearKeepsCapacity)
{
    Trajectory traj;
    traj.reserve(50);
    traj.push_back(0.0, Jps{1.0}, Pose());
    traj.clear();
    EXPECT_TRUE(traj.empty());
    EXPECT_TRUE(traj.timeStamps().empty());
    EXPECT_TRUE(traj.tcpPoses().empty());
    EXPECT_GE(traj.timeStamps().capacity(), 50u);
    EXPECT_GE(traj.jpsSequence().capacity(), 50u);
    EXPECT_GE(traj.tcpPoses().capacity(), 50u);
}

TEST(Trajectory, EmptyLooksAtJointVectorsOnly)
{
    Trajectory traj;
    traj.timeStamps() = {0.0, 1.0};
    traj.tcpPoses() = {Pose(), Pose()};
    EXPECT_TRUE(traj.empty());
    // One joint vector is enough to change the answer, although the other two sequences hold two
    // entries.
    traj.jpsSequence().push_back(Jps{0.0});
    EXPECT_FALSE(traj.empty());
}

TEST(Trajectory, ReverseKeepsTimeStamps)
{
    Trajectory traj = ramp(3);
    // Joint vectors and poses swap ends while the stamps stay ascending, so the path runs
    // backwards in forward time.
    traj.reverseTraj();
    EXPECT_EQ(traj.timeStamps(), (std::vector<double>{0.0, 1.0, 2.0}));
    EXPECT_EQ(traj.jpsSequence(), (std::vector<Jps>{Jps{2.0}, Jps{1.0}, Jps{0.0}}));
    EXPECT_EQ(traj.tcpPoses(), (std::vector<Pose>{poseAt(2.0), poseAt(1.0), poseAt(0.0)}));
}

TEST(Trajectory, JointVelocityIsTheCentralDifference)
{
    Trajectory traj;
    traj.push_back(0.0, Jps{0.0, 1.0}, Pose());
    traj.push_back(0.5, Jps{1.0, 1.0}, Pose());
    traj.push_back(2.0, Jps{4.0, -1.0}, Pose());
    // Only the outer samples count: (4 - 0) / (2 - 0) = 2 for the first joint and (-1 - 1) / 2 =
    // -1 for the second.
    EXPECT_EQ(traj.calcJointVel(1), (Jps{2.0, -1.0}));
    // The end samples lack a neighbour and give one zero per joint; an index past the end gives a
    // vector with no joints at all.
    EXPECT_EQ(traj.calcJointVel(0), Jps(2, 0.0));
    EXPECT_EQ(traj.calcJointVel(2), Jps(2, 0.0));
    EXPECT_EQ(traj.calcJointVel(3), Jps());

    // Without poses there is no velocity; across equal time stamps neither.
    Trajectory withoutPoses = traj;
    withoutPoses.tcpPoses().clear();
    EXPECT_EQ(withoutPoses.calcJointVel(1), Jps(2, 0.0));
    traj.timeStamps() = {1.0, 1.0, 1.0};
    EXPECT_EQ(traj.calcJointVel(1), Jps(2, 0.0));
}

TEST(Trajectory, TranslationalVelocityIsTheCentralDifference)
{
    Trajectory traj;
    traj.push_back(0.0, Jps{0.0}, Pose(OVector3d(0.0, 0.0, 0.0)));
    traj.push_back(1.0, Jps{0.0}, Pose(OVector3d(1.0, 2.0, 0.0)));
    traj.push_back(4.0, Jps{0.0}, Pose(OVector3d(2.0, 2.0, -4.0)));
    // The change from the first to the last position is (2, 2, -4) over 4 time units, hence (0.5,
    // 0.5, -1).
    EXPECT_EQ(traj.calcTransVel(1), OVector3d(0.5, 0.5, -1.0));
    for (size_t i : {size_t(0), size_t(2), size_t(7)})
        EXPECT_EQ(traj.calcTransVel(i), OVector3d()) << i;
    // The difference at sample 1 needs the stamp of sample 2, which is now gone although its pose
    // is still there.
    traj.timeStamps().resize(2);
    EXPECT_EQ(traj.calcTransVel(1), OVector3d());
}

TEST(Trajectory, RotationalVelocityOfAConstantTurnAboutAnyAxis)
{
    // R(t) = R_a(ω t)·R0: the central difference over ±dt gives a · sin(ω dt) / dt exactly.
    test::Random random(7);
    for (int trial = 0; trial < 50; ++trial) {
        const OQuaternion r0 = random.rotation();
        // The axis must have unit length, or omega would not be the turning rate that the expected
        // value assumes.
        const OVector3d axis = OVector3d(random.uniform(-1, 1), random.uniform(-1, 1), random.uniform(-1, 1)).normalized();
        const double omega = random.uniform(-3.0, 3.0);
        const double t = random.uniform(0.0, 2.0);
        const double dt = random.uniform(0.001, 0.1);
        SCOPED_TRACE(testing::Message() << "trial " << trial);
        Trajectory traj;
        for (double time : {t - dt, t, t + dt})
            traj.push_back(time, Jps{0.0}, Pose(OQuaternion::fromAngleAxis(omega * time, axis) * r0));
        // The chord of the turn is slightly shorter than its arc: omega = 3 and dt = 0.1 give
        // sin(0.3) / 0.1 = 2.955, so comparing with omega itself would fail.
        const OVector3d expected = axis * (std::sin(omega * dt) / dt);
        const OVector3d rotVel = traj.calcRotVel(1);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(rotVel[i], expected[i], 1e-9);
        EXPECT_EQ(traj.calcRotVel(0), OVector3d());
        EXPECT_EQ(traj.calcRotVel(2), OVector3d());
    }
}

TEST(Trajectory, TotalDistancesAreStartToEnd)
{
    Trajectory traj;
    EXPECT_EQ(traj.calcJpsTotalDistance(), 0.0);
    EXPECT_EQ(traj.calcTcpPosesTotalDistance(), 0.0);
    traj.push_back(0.0, Jps{1.0, 1.0}, Pose(OVector3d(1.0, 1.0, 1.0)));
    traj.push_back(1.0, Jps{9.0, -5.0}, Pose(OVector3d(7.0, 0.0, 1.0)));
    traj.push_back(2.0, Jps{4.0, 5.0}, Pose(OVector3d(4.0, 5.0, 1.0)));
    // The joints change by (3, 4) and the position by (3, 4, 0) from first to last sample, both of
    // length 5; the detour through the middle sample adds nothing.
    EXPECT_DOUBLE_EQ(traj.calcJpsTotalDistance(), 5.0);
    EXPECT_DOUBLE_EQ(traj.calcTcpPosesTotalDistance(), 5.0);
    // Back at the start: distance 0 whatever the path.
    traj.push_back(3.0, Jps{1.0, 1.0}, Pose(OVector3d(1.0, 1.0, 1.0)));
    EXPECT_EQ(traj.calcJpsTotalDistance(), 0.0);
    EXPECT_EQ(traj.calcTcpPosesTotalDistance(), 0.0);
}

} // namespace
} // namespace orvo
