#pragma once

#include <vector>

#include <orvo/jps.h>
#include <orvo/robot_kinematics.h>

namespace orvo {

/// Largest position (metres) and rotation (radians) error of a returned IK solution.
constexpr double kIkSolutionTolerance = 1e-9;

/// The larger of the position distance and the relative rotation angle of @p a and @p b (NaN when
/// either holds NaN).
double poseDistance(const Pose& a, const Pose& b);

/// Keeps the solutions whose flange pose under @p model reproduces @p flangeInBase (the flange in the
/// base frame) within kIkSolutionTolerance. A solution that misses, as the clamped and snapped branches
/// of a closed form can, is first refined by a few Gauss-Newton steps on the model's own forward
/// kinematics (a near miss only, within 1e-2 m or rad); one that still misses is dropped. The order
/// of the kept solutions is unchanged.
void keepVerifiedSolutions(const RobotKinematics& model, const Pose& flangeInBase, std::vector<Jps>& solutions);

} // namespace orvo
