#pragma once

#include <vector>

#include <orvo/jps.h>
#include <orvo/robot_kinematics.h>

#include "model_angle_refinement.h"

namespace orvo {

/// calcPoseDistance() of two poses: the larger of the position distance and the relative rotation
/// angle (NaN when either holds NaN).
double poseDistance(const Pose& a, const Pose& b);

/// Keeps the solutions whose flange pose under @p model reproduces @p flangeInBase (the flange in the
/// base frame) within kIkSolutionTolerance. A solution that misses, as the clamped and snapped branches
/// of a closed form can, is first refined by a few Gauss-Newton steps on the model's own forward
/// kinematics (a near miss only, within 1e-2 m or rad); one that still misses is dropped. The order
/// of the kept solutions is unchanged.
void keepVerifiedSolutions(const RobotKinematics& model, const Pose& flangeInBase, std::vector<Jps>& solutions);

} // namespace orvo
