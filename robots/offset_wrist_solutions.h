#pragma once

#include <memory>
#include <vector>

#include <Eigen/Geometry>

#include <orvo/jps.h>
#include <orvo/robot_kinematics.h>

#include "generated_ik/yaik_base.h"

namespace orvo {

/// The geometry of an offset-wrist arm [m]: the spherical-wrist lengths plus the wrist offsets.
struct OffsetWristGeometry
{
    double c1 = 0.0; ///< height of J2 above the base
    double a1 = 0.0; ///< forward offset of J2 from the J1 axis
    double c2 = 0.0; ///< J2 to J3 along z
    double a2 = 0.0; ///< J3 to J4 along z
    double c3 = 0.0; ///< forearm, J4 to J5 along x
    double c4 = 0.0; ///< J5 to J6 along x
    double b = 0.0;  ///< lateral offset of J3
    double y5 = 0.0; ///< lateral offset of J5 in the J4 frame
    double zF = 0.0; ///< J5 to J6 along z
    double xE = 0.0; ///< J2 to J3 along x
};

/// A new generated solver of @p wristType (0 to 6) built from @p geometry, or null for another type:
/// 0 Yaskawa HC10, 1 Denso CVR038, 2 ABB CRB, 3 ABB CRB 15000 10/1.52, 4 Denso Pro 1300, 5 Rokae SR3,
/// 6 Rokae SR4 (the Rokae solvers get the upper arm √(c2² + xE²) and the whole lateral offset b + y5).
std::unique_ptr<YaikBase> createOffsetWristSolver(int wristType, const OffsetWristGeometry& geometry);

/// The fixed upper-arm tilt atan2(xE, c2) that the solver of @p wristType is generated for; 0 for the
/// solvers without one.
double offsetWristSolverTilt(int wristType);

/// @p target turned by 0.001 rad about its own @p axis (a unit vector), its position kept.
Eigen::Isometry3d tiltTargetPose(const Eigen::Isometry3d& target, const Eigen::Vector3d& axis);

/// Wraps every value into [−π, π], orders the solutions by the clustered joint-by-joint ordering of the
/// generated solvers and keeps one of each group within @p tolerance (wrapped; eight times it for J4
/// to J6 in the ordering). Solutions of another count than 6 are left after the others, unmerged.
void sortAndDeduplicate(std::vector<Jps>& solutions, double tolerance);

/// Whether some solution lies within (π/3, π/2, π/2) of @p reference in its first three joints, by
/// wrapped differences.
bool hasSolutionNearReference(const std::vector<Jps>& solutions, const Jps& reference);

/// Gives every solution that equals @p reference up to whole turns (within 0.1° in every revolute
/// joint, the turned values inside the soft limits ± 1e-6) exactly the reference's turns.
void snapToReferenceTurns(const std::vector<RobotJoint>& joints, const Jps& reference, std::vector<Jps>& solutions);

} // namespace orvo
