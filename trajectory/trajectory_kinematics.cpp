/*
 * Hands inverse and forward kinematics of a whole trajectory to shared sequence helpers, with a
 * lambda that asks the model for one sample; model must point to a live object throughout.
 */
#include <orvo/trajectory.h>

#include <orvo/robot_kinematics.h>

#include "jps_sequence.h"

namespace orvo {

bool Trajectory::calcJpsSequence(const RobotKinematics* model, const Jps& seed, const Pose& flangeInTcp, bool keepGoing)
{
    return solveJpsSequence(*this, seed, flangeInTcp, keepGoing, [model](const Pose& flange, const Jps& reference) {
        return model->calcJpsFlangeIk(flange, reference, 0);
    });
}

void Trajectory::calcTcpPoses(const RobotKinematics* model, const Pose& tcpInFlange)
{
    fillTcpPoses(*this, tcpInFlange, [model](const Jps& q) { return model->calcFlangeFk(q); });
}

} // namespace orvo
