#pragma once

#include <vector>

#include <orvo/jps.h>
#include <orvo/robot_kinematics.h>

namespace orvo {

/// Joint values of the model angles @p modelAngles of @p model, the rotation each joint makes itself:
/// s_i·q_i = v_i + m_i for mastering m_i and s_i = -1 on a flipped axis, then the coupling terms of the
/// model's CoupledType (those that decoupleJps() removes). The count is that of @p modelAngles.
Jps modelAnglesToJps(const RobotKinematics& model, const Jps& modelAngles);

/// Shifts every revolute value of every solution by whole turns into its joint's soft-limit window: the
/// soft limit itself when it spans at most 2π, else the turn centred on it. A value that does not fit
/// stays as near as the shifts bring it; nothing is dropped. Prismatic joints, values beyond the joint
/// list, non-finite values and values above 1e15 in magnitude are left alone.
void wrapIntoJointLimitWindow(const std::vector<RobotJoint>& joints, std::vector<Jps>& solutions);

} // namespace orvo
