#pragma once

#include <Eigen/Geometry>

#include <orvo/jps.h>
#include <orvo/robot_kinematics.h>

namespace orvo {

/// Position [m] and rotation angle [rad] within which an IK solution counts as reproducing its target.
/// Solutions of the closed-form and generated models are refined below it and dropped when they stay above.
constexpr double kIkSolutionTolerance = 1e-10;

/// Pose of every joint frame after its motion (J1 first) and of the flange, in the robot base frame
/// (basePoseInRobotFrame not applied), at the model angles of a revolute model.
struct ModelAngleFrames
{
    Eigen::Isometry3d joints[Jps::kMaxCount]; ///< the first dof() entries are set
    Eigen::Isometry3d flange;                 ///< the last joint's frame times the flange in the last joint
};

/// The frames of @p model at the model angles @p modelAngles (count = dof), with @p flangeInLastJoint the
/// model's flange frame in its last joint's frame. Joint values are modelAnglesToJps of the angles.
ModelAngleFrames calcModelAngleFrames(const RobotKinematics& model, const Pose& flangeInLastJoint,
                                      const Jps& modelAngles);

/// The larger of the position distance [m] and the rotation angle [rad] between two poses; NaN when
/// either holds a NaN.
double calcPoseDistance(const Eigen::Isometry3d& a, const Eigen::Isometry3d& b);

/// Damped Gauss-Newton steps of the model angles @p modelAngles of a revolute @p model towards the flange
/// pose @p flangeInBase (base frame), each step kept only when it brings the flange nearer. True when the
/// result reproduces the target within kIkSolutionTolerance; @p modelAngles then holds it (otherwise the
/// nearest angles reached). Non-finite angles give false.
bool refineModelAnglesOntoPose(const RobotKinematics& model, const Pose& flangeInLastJoint,
                               const Eigen::Isometry3d& flangeInBase, Jps& modelAngles);

} // namespace orvo
