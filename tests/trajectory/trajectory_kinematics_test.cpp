/*
 * Checks the conversions between joint positions and TCP poses in both directions against the
 * forward kinematics of a six-axis test arm. The inverse direction starts from poses that forward
 * kinematics produced, so a solution is known to exist, and the results are fed back through it.
 * The forward direction compares each stored pose with flange pose times tool.
 */
#include <orvo/trajectory.h>

#include <gtest/gtest.h>

#include <orvo/robot_kinematics.h>
#include <orvo/value_operators.h>

#include "support/random.h"
#include "support/six_axis_arm.h"

namespace orvo {
namespace {

const Pose kTcpInFlange(OVector3d(0.02, 0.0, 0.15), OQuaternion::fromRpy(0.0, 0.3, 0.1));

TEST(TrajectoryCalcJpsSequence, EverySolvedSampleReproducesItsPose)
{
    const test::SixAxisArm arm;
    test::Random random(31);
    // A wandering joint path and its TCP poses, with a few poses out of reach in between.
    Trajectory traj;
    Jps q{0.3, 0.2, -0.1, 0.5, 1.0, -0.4};
    for (int k = 0; k < 40; ++k) {
        for (size_t j = 0; j < 6; ++j)
            q[j] += random.uniform(-0.02, 0.02);
        // Poses 4, 13, 22 and 31 lie out of reach, which leaves 36 of 40.
        const Pose tcp = k % 9 == 4 ? Pose(OVector3d(5.0, 0.0, 0.0)) : arm.calcFlangeFk(q) * kTcpInFlange;
        traj.push_back(0.1 * k, Jps(), tcp);
    }
    // The tool goes in inverted because TCP pose times inverse tool gives the flange pose.
    ASSERT_TRUE(traj.calcJpsSequence(&arm, Jps{0.3, 0.2, -0.1, 0.5, 1.0, -0.4}, kTcpInFlange.inverse(), true));
    EXPECT_EQ(traj.size(), 36u);
    ASSERT_EQ(traj.tcpPoses().size(), traj.size());
    ASSERT_EQ(traj.timeStamps().size(), traj.size());
    for (size_t k = 0; k < traj.size(); ++k) {
        // Fails too if dropping a sample shifts joints against poses.
        EXPECT_TRUE((arm.calcFlangeFk(traj.jpsSequence()[k]) * kTcpInFlange).isApprox(traj.tcpPoses()[k], 1e-9)) << k;
        if (k > 0) {
            // Neighbours across a dropped pose are two random steps apart, at most 0.04 per joint
            // on the generated path.
            EXPECT_LT(traj.jpsSequence()[k].distance(traj.jpsSequence()[k - 1]), 0.5) << k; // the seed holds the branch
        }
    }

    Trajectory unreachable;
    unreachable.push_back(0.0, Jps(), Pose(OVector3d(5.0, 0.0, 0.0)));
    EXPECT_FALSE(unreachable.calcJpsSequence(&arm, Jps(6, 0.0), Pose(), true));
    EXPECT_TRUE(unreachable.tcpPoses().empty());
}

TEST(TrajectoryCalcTcpPoses, ComposesFlangeFkWithTheTool)
{
    const test::SixAxisArm arm;
    Trajectory traj;
    traj.push_back(0.0, Jps{0.1, 0.2, 0.3, 0.4, 0.5, 0.6}, Pose());
    traj.push_back(0.5, Jps{-0.1, 0.4, 0.2, 0.0, 0.9, 1.6}, Pose());
    traj.calcTcpPoses(&arm, kTcpInFlange);
    ASSERT_EQ(traj.tcpPoses().size(), 2u);
    for (size_t k = 0; k < 2; ++k)
        EXPECT_EQ(traj.tcpPoses()[k], arm.calcFlangeFk(traj.jpsSequence()[k]) * kTcpInFlange);
}

} // namespace
} // namespace orvo
