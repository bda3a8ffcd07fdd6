#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <orvo/robot_kinematics.h>

#include "robot_spherical_wrist.h"

namespace orvo {

/// A five-axis arm: a spherical-wrist arm without the forearm roll. J1 turns about the vertical, J2 and J3
/// pitch the arm, J4 pitches the wrist and J5 rolls the flange. Its IK asks an inner six-axis spherical
/// wrist of the same lengths for every solution and keeps those that need no forearm roll (or whose roll
/// folds into the flange roll at a wrist pitch of 0 or π), each refined onto the pose. Not copyable.
class RobotFiveAxis : public RobotKinematics
{
public:
    /// Builds the model: lengths as RobotSphericalWrist's [m]; @p minLimits, @p maxLimits and
    /// @p masteringJoints hold five values; @p axisFlip one character per joint (missing ones count as
    /// '0'). Throws std::invalid_argument for fewer than five limits.
    RobotFiveAxis(const std::string& robotType, CoupledType coupledType, double c1, double a1, double c2, double a2,
                  double c3, double c4, const std::vector<double>& minLimits, const std::vector<double>& maxLimits,
                  const Jps& masteringJoints, const std::string& axisFlip, const RangeF& link3DynamicLimit,
                  const RangeF& link4DynamicLimit, const std::vector<double>& dhPassive,
                  const OQuaternion& flangeOrientation);
    ~RobotFiveAxis() override;
    RobotFiveAxis(const RobotFiveAxis&) = delete;
    RobotFiveAxis& operator=(const RobotFiveAxis&) = delete;

    /// c2.
    double upperArmLength() const override;
    /// {0, 1, 2, 2, 3}: the third joint's pose stands in for the missing forearm roll.
    std::array<uint8_t, kJointLocationTypeCount> jointPoseIndexes() const override;
    /// The inner six-axis model whose model-angle solutions the IK filters.
    const RobotSphericalWrist& wristModel() const { return *m_wristModel; }

protected:
    /// The solutions of @p flangeInBase, joint values in the soft-limit windows, in the inner model's
    /// branch order. The reference is not used.
    std::vector<Jps> calcAllIkSolutionForFlangePoseInBaseFrame(const Pose& flangeInBase,
                                                              const Jps& reference) const override;

private:
    SphericalWristLengths m_lengths; ///< the lengths of the arm, shared with the inner model
    std::unique_ptr<RobotSphericalWrist> m_wristModel;
};

} // namespace orvo
