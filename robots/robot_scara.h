#pragma once

#include <string>
#include <vector>

#include <orvo/robot_kinematics.h>

namespace orvo {

/// A three-axis SCARA: J1 at the base and J2 at the elbow turn the arm about vertical axes, the vertical
/// prismatic J3 at the arm's end sets the flange's height. The flange points down; its turn follows J1
/// and J2, so the inverse kinematics reads only the target position. Lengths metres, angles radians;
/// s·q = v + m on every joint, J3's mastering a length.
class RobotScara3 : public RobotKinematics
{
public:
    /// @p h1 height of the J1 frame above the base, @p h2 of the J2 frame above the J1 frame, @p zTool
    /// height of the flange at J3 = 0, @p l1 and @p l2 the arm links J1-J2 and J2-J3. @p minLimits,
    /// @p maxLimits and @p masteringJoints hold at least @p dof values (J3 in metres). Throws
    /// std::invalid_argument for fewer limits.
    RobotScara3(const std::string& robotType, double h1, double h2, double zTool, double l1, double l2,
                const std::vector<double>& minLimits, const std::vector<double>& maxLimits,
                const Jps& masteringJoints, const std::string& axisFlip, const OQuaternion& flangeOrientation,
                uint8_t dof = 3);
    ~RobotScara3() override;

    /// The first arm link l1.
    double upperArmLength() const override;
    /// One type per link: {Base, UpperArm, Forearm, Wrist}.
    std::vector<LinkType> getLinksType() const override;

protected:
    /// Every solution for the position of @p flangeInBase (base frame), at most two; its orientation is
    /// not read. None beyond the arm's reach or for a height more than 1e-6 m outside J3's soft limit.
    std::vector<Jps> calcAllIkSolutionForFlangePoseInBaseFrame(const Pose& flangeInBase,
                                                              const Jps& reference) const override;
    /// The model values (J1, J2, J3) of every arm solution for @p position (base frame), J3's height
    /// clamped onto its soft limit within 1e-6 m.
    std::vector<Jps> calcPlanarIk(const OVector3d& position) const;

private:
    double m_zTool; ///< flange height at J3 = 0 [m]
    double m_l1;    ///< arm link J1 to J2 [m]
    double m_l2;    ///< arm link J2 to J3 [m]
};

/// A four-axis SCARA: a RobotScara3 whose revolute J4 turns the flange about the vertical. Its inverse
/// kinematics reads the target's position and its turn about the vertical.
class RobotScara4 : public RobotScara3
{
public:
    /// The arguments of RobotScara3 for four joints.
    RobotScara4(const std::string& robotType, double h1, double h2, double zTool, double l1, double l2,
                const std::vector<double>& minLimits, const std::vector<double>& maxLimits,
                const Jps& masteringJoints, const std::string& axisFlip, const OQuaternion& flangeOrientation);
    ~RobotScara4() override;

    /// The frames of J1, J2 and J4 in the robot frame.
    std::vector<Pose> calcTransformOfJoints(const Jps& jps) const override;
    /// Four links: the base, J1, J2 and J3 with J4.
    size_t linkCount() const override;

protected:
    /// Every solution of @p flangeInBase (base frame), at most two; none also for a flange z axis more
    /// than 1e-6 rad from pointing down.
    std::vector<Jps> calcAllIkSolutionForFlangePoseInBaseFrame(const Pose& flangeInBase,
                                                              const Jps& reference) const override;
};

} // namespace orvo
