#pragma once

#include <optional>
#include <utility>
#include <vector>

#include <Eigen/Geometry>

#include <orvo/jps.h>

#include "spherical_wrist_ik.h"

namespace orvo {

/// The two J1 model angles that put the wrist centre of @p lastJointPose at lateral distance b from the
/// arm plane (−sin q1·Wx + cos q1·Wy = b): first the one reaching over the top when Wx > 0, as the
/// closed form (b·Wy ∓ √D·|Wx|, −(b·Wx ± σ√D·Wy)) / G gives them with D = Wx² + Wy² − b², G = Wx² + Wy²
/// and σ the sign of Wx (+1 at 0). Nothing when the wrist centre is nearer the J1 axis than |b| (D < 0)
/// or lies on it (within 1e-6 in x and y).
std::optional<std::pair<double, double>> calcGeneralSphericalWristQ1Candidates(const SphericalWristLengths& lengths,
                                                                               const Eigen::Isometry3d& lastJointPose);

/// Appends the model-angle solutions (count 6) with J1 model angle @p q1 of an arm whose J3 sits at
/// lateral offset b: two elbows, two wrist flips each. At the border of the reach a cosine within
/// 1.000001 is clamped (full stretch gives two equal elbows); beyond it nothing is appended.
void calcGeneralSphericalWristIkForQ1(const SphericalWristLengths& lengths, const Eigen::Isometry3d& lastJointPose,
                                      double q1, std::vector<Jps>& solutions);

/// Whether the model-angle solution @p v lies away from the poses where the closed form loses digits:
/// the wrist singularity (sin J5 below 1e-3), an elbow within 1e-3 rad of stretched or folded, and a wrist
/// centre within 1e-3 m of the J1 axis in the arm plane. There its rounding error stays below 1e-12; a
/// solution that is not well conditioned is to be verified (and refined) against its pose.
bool isWellConditioned(const SphericalWristLengths& lengths, const Jps& v);

} // namespace orvo
