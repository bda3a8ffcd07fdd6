/*
 * Connects the joint-space sampler to a robot model. The sampler calls back for joint frame
 * origins to judge each step, and the TCP poses are added once the joint vectors are final.
 */
#include "joint_trajectory.h"

#include <orvo/robot_kinematics.h>
#include <orvo/robot_object.h>

namespace orvo {

// The caller sizes the vector, with at least one entry, since entry 0 is written unconditionally.
void jointOriginPositions(const RobotKinematics& model, const Jps& q, std::vector<OVector3d>& positions)
{
    const std::vector<Pose> frames = model.calcTransformOfJoints(q);
    // Entry 0 stays the zero vector: J1's own frame takes no part in the step test.
    positions[0] = OVector3d();
    for (size_t k = 1; k < positions.size() && k < frames.size(); ++k)
        positions[k] = frames[k].position();
}

// The model is dereferenced without a test, so it must not be null; the RobotObject overload
// returns before calling this.
Trajectory calcTrajJoint(const RobotKinematics* model, const Pose& tcpInFlange, const Jps& from, const Jps& to,
                         double velMax, double accMax, double step)
{
    Trajectory traj = sampleJointMotion(model->dof(), from, to, velMax, accMax, step,
                                        [model](const Jps& q, std::vector<OVector3d>& positions) {
                                            jointOriginPositions(*model, q, positions);
                                        });
    traj.calcTcpPoses(model, tcpInFlange);
    return traj;
}

Trajectory calcTrajJoint(const RobotObject& robot, const Jps& from, const Jps& to, double velMax, double accMax,
                         double step)
{
    // Checking here as well makes invalid parameters throw even when the robot has no model.
    checkVelAcc(velMax, accMax, step);
    if (!robot.kinematics())
        return {};
    return calcTrajJoint(robot.kinematics(), robot.tcpInFlange(), from, to, velMax, accMax, step);
}

} // namespace orvo
