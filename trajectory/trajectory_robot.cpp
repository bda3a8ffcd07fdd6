#include <orvo/trajectory.h>

#include <orvo/robot_kinematics.h>
#include <orvo/robot_object.h>

#include "jps_sequence.h"

namespace orvo {

// A robot whose configuration failed has no model: no sample has a solution and no joint vector a
// pose, never a null dereference.

bool Trajectory::calcJpsSequence(const RobotObject& robot, const Jps& seed, bool keepGoing)
{
    const RobotKinematics* model = robot.kinematics();
    return solveJpsSequence(*this, seed, robot.flangeInTcp(), keepGoing, [model](const Pose& flange, const Jps& reference) {
        return model ? model->calcJpsFlangeIk(flange, reference, 0) : Jps();
    });
}

void Trajectory::calcTcpPoses(const RobotObject& robot)
{
    if (robot.kinematics())
        calcTcpPoses(robot.kinematics(), robot.tcpInFlange());
    else
        m_tcpPoses.clear();
}

} // namespace orvo
