#pragma once

#include <orvo/rigid_body_chain.h>
#include <orvo/robot_kinematics.h>

namespace orvo::kinematics {

/// The chain joint of a robot joint: prismatic for kind 1, else revolute, about or along the first of
/// x, y, z whose axis component exceeds 2^-23 in magnitude (z when neither x nor y does), reversed when
/// that component is negative, at the joint's origin; @p qIndex is its chain coordinate.
Joint toKinematicsJoint(const RobotJoint& joint, int qIndex);

} // namespace orvo::kinematics
