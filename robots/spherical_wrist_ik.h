#pragma once

#include <optional>
#include <utility>
#include <vector>

#include <Eigen/Geometry>

#include <orvo/jps.h>

namespace orvo {

/// Below this J5 model angle (or its distance to π) the wrist counts as singular, J4 and J6 on one
/// line: snapping J5 to the end moves the pose by at most this angle [rad], far inside the 1e-9 that
/// every solution reproduces its target to.
constexpr double kWristSnapMargin = 1e-10;

/// Lengths of a six-axis arm whose last three axes meet in the wrist centre [m]. At zero model angles
/// the upper arm points up (z) and the forearm forward (x).
struct SphericalWristLengths
{
    double c1 = 0.0; ///< height of J2 above the base frame (z)
    double a1 = 0.0; ///< forward offset of J2 from the J1 axis (x)
    double c2 = 0.0; ///< upper-arm length, J2 to J3 (z)
    double b = 0.0;  ///< lateral offset of J3 (y)
    double a2 = 0.0; ///< offset from J3 to J4 along the J3 frame's z (elbow offset)
    double c3 = 0.0; ///< forearm length, J4 to J5 (x)
    double c4 = 0.0; ///< wrist length, J5 to J6 (x)
};

/// The forearm seen from J3: its length r = |(c3, a2)| and its angle φ = atan2(-a2, c3) [m, rad].
struct ForearmGeometry
{
    double length = 0.0;
    double angle = 0.0;
};

/// The forearm geometry of @p lengths.
ForearmGeometry calcForearmGeometry(const SphericalWristLengths& lengths);

/// The wrist centre of the J6 frame @p lastJointPose: its origin moved back by c4 along its x axis.
Eigen::Vector3d calcWristCentre(const SphericalWristLengths& lengths, const Eigen::Isometry3d& lastJointPose);

/// The two J1 model angles that face the wrist centre of @p lastJointPose (the second turned by a half
/// turn, reaching over the top); nothing when the wrist centre lies on the J1 axis (within 1e-6 in x and y).
std::optional<std::pair<double, double>> calcSphericalWristQ1Candidates(const SphericalWristLengths& lengths,
                                                                        const Eigen::Isometry3d& lastJointPose);

/// Appends the model-angle solutions (count 6) with J1 model angle @p q1 to @p solutions: up to two arm
/// solutions, each with up to two wrist solutions. Lateral offset b is not used (b = 0 layouts only).
void calcSphericalWristIkForQ1(const SphericalWristLengths& lengths, const Eigen::Isometry3d& lastJointPose,
                               double q1, std::vector<Jps>& solutions);
/// The same with the forearm geometry of @p lengths computed beforehand.
void calcSphericalWristIkForQ1(const SphericalWristLengths& lengths, const ForearmGeometry& forearm,
                               const Eigen::Isometry3d& lastJointPose, double q1, std::vector<Jps>& solutions);

/// Appends the wrist solutions (J4 to J6 model angles) of @p lastJointPose for the arm model angles
/// q1 to q3: two wrist flips, or one solution when J5 is within kWristSnapMargin of 0 or ±π, which
/// puts the whole J4/J6 rotation into J6 and J4 at 0.
void calcSphericalWristAngles(const Eigen::Isometry3d& lastJointPose, double q1, double q2, double q3,
                              std::vector<Jps>& solutions);

} // namespace orvo
