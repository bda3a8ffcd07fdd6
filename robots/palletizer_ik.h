#pragma once

#include <array>
#include <cstddef>

#include <Eigen/Geometry>

#include <orvo/robot_palletizer.h>

namespace orvo {

/// One arm solution of a palletizer: the model angles of J1 to J3 and the wrist frame's turn about the
/// vertical (J1's model angle plus that of the flange turn joint).
struct PalletizerArmAngles
{
    double q1;
    double q2;
    double q3;
    double yaw;
    /// The wrist point lies on J2 (upper arm and forearm of equal length, folded): any q2 reaches it, and
    /// q2 is taken as 0.
    bool folded;
};

/// At most four arm solutions, in branch order.
struct PalletizerArmSolutions
{
    std::array<PalletizerArmAngles, 4> angles;
    size_t count = 0;
};

/// The arm solutions of a palletizer for @p wristFrame, the frame of its flange turn joint in the base
/// frame: J1 = atan2(y, x) with J3 = asin f then π - asin f, then J1 turned by π with both. None when the
/// frame's z axis is more than 1e-6 rad from vertical, or the target lies within 1e-6 m of the J1 axis;
/// a branch is left out when the wrist point is beyond the reach of the upper arm and the forearm
/// (each solution reproduces the wrist point within kIkPositionTolerance).
PalletizerArmSolutions solvePalletizerArm(const PalletizerLengths& lengths, const Eigen::Isometry3d& wristFrame);

} // namespace orvo
