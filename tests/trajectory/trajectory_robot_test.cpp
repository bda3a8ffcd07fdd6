/*
 * Runs the trajectory functions that take a RobotObject, once with a model and once without. With
 * a model, poses made by forward kinematics are solved back to joint vectors and placed again, and
 * a joint motion is compared with the overload that takes the model and tool separately. Without a
 * model, the second test expects empty or unchanged trajectories, and an exception for a zero
 * step.
 */
#include <orvo/trajectory.h>

#include <gtest/gtest.h>

#include <orvo/robot_kinematics.h>
#include <orvo/robot_object.h>
#include <orvo/value_operators.h>

#include "support/message_recorder.h"

namespace orvo {
namespace {

const Pose kTool(OVector3d(0.0, 0.03, 0.2), OQuaternion::fromRpy(0.2, 0.0, 0.0));

TEST(TrajectoryRobotOverloads, SolveAndPlaceThroughTheRobotsTool)
{
    RobotObject robot(QStringLiteral("abb_irb6660"), QStringLiteral("R1"));
    ASSERT_TRUE(robot.isValid());
    robot.setTcpInFlange(kTool);
    Trajectory traj;
    Jps q{0.1, 0.2, -0.1, 0.3, 1.0, -0.2};
    for (int k = 0; k < 20; ++k) {
        q[0] += 0.01;
        q[3] -= 0.02;
        // The joint vector goes in empty, so only the solver can supply the values compared below.
        traj.push_back(0.1 * k, Jps(), robot.calcTcpFk(q));
    }
    ASSERT_TRUE(traj.calcJpsSequence(robot, Jps{0.1, 0.2, -0.1, 0.3, 1.0, -0.2}, false));
    ASSERT_EQ(traj.size(), 20u);
    for (size_t k = 0; k < traj.size(); ++k)
        EXPECT_TRUE(robot.calcTcpFk(traj.jpsSequence()[k]).isApprox(traj.tcpPoses()[k], 1e-9)) << k;

    // Only the poses are dropped. The solved joint vectors stay as the input, so the new poses
    // must equal their forward kinematics exactly, without a tolerance.
    traj.tcpPoses().clear();
    traj.calcTcpPoses(robot);
    ASSERT_EQ(traj.tcpPoses().size(), 20u);
    for (size_t k = 0; k < traj.size(); ++k)
        EXPECT_EQ(traj.tcpPoses()[k], robot.calcTcpFk(traj.jpsSequence()[k])) << k;

    const Jps from{0.0, 0.0, 0.0, 0.0, 1.0, 0.0};
    const Jps to{0.5, -0.2, 0.3, 0.4, 0.6, 1.0};
    const Trajectory joint = calcTrajJoint(robot, from, to, 1.0, 2.0, 0.02);
    const Trajectory viaModel = calcTrajJoint(robot.kinematics(), kTool, from, to, 1.0, 2.0, 0.02);
    EXPECT_EQ(joint.timeStamps(), viaModel.timeStamps());
    EXPECT_EQ(joint.jpsSequence(), viaModel.jpsSequence());
    EXPECT_EQ(joint.tcpPoses(), viaModel.tcpPoses());
}

TEST(TrajectoryRobotOverloads, RobotWithoutModelSolvesNothing)
{
    const test::MessageRecorder quiet;
    RobotObject robot(QStringLiteral("nobody_nothing"), QStringLiteral("R1"));
    ASSERT_EQ(robot.kinematics(), nullptr);

    Trajectory traj;
    traj.push_back(0.0, Jps{0.0}, Pose());
    traj.push_back(1.0, Jps{0.0}, Pose(OVector3d(0.1, 0.0, 0.0)));
    Trajectory posesOnly = traj;
    // Even with keepGoing set, solving none of the samples counts as failure, whereas having no
    // poses to solve counts as success.
    EXPECT_FALSE(posesOnly.calcJpsSequence(robot, Jps(), true));
    EXPECT_TRUE(posesOnly.tcpPoses().empty());
    Trajectory withoutPoses;
    EXPECT_TRUE(withoutPoses.calcJpsSequence(robot, Jps(), false));

    Trajectory placed = traj;
    placed.calcTcpPoses(robot);
    EXPECT_TRUE(placed.tcpPoses().empty());
    EXPECT_EQ(placed.jpsSequence(), traj.jpsSequence());

    EXPECT_TRUE(calcTrajJoint(robot, Jps{0.0}, Jps{1.0}, 1.0, 1.0, 0.01).empty());
    // The three points span half a unit circle, so the arc itself exists and the empty result
    // comes from the inverse kinematics.
    EXPECT_TRUE(calcTrajCircular(robot, Pose(OVector3d(1, 0, 0)), OVector3d(0, 1, 0), Pose(OVector3d(-1, 0, 0)), Jps(), 1.0,
                                 1.0, 0.01)
                    .empty());
    // The parameter check runs before the model check, so a zero step throws here too.
    EXPECT_THROW(calcTrajJoint(robot, Jps{0.0}, Jps{1.0}, 1.0, 1.0, 0.0), std::invalid_argument);

    Trajectory first = traj;
    Trajectory second = traj;
    trajBlend(robot, first, second, MotionType::Line, MotionType::Line, 0.05);
    EXPECT_EQ(first.tcpPoses(), traj.tcpPoses());
    EXPECT_EQ(second.tcpPoses(), traj.tcpPoses());
}

} // namespace
} // namespace orvo
