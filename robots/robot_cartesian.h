#pragma once

#include <string>
#include <vector>

#include <orvo/robot_kinematics.h>

namespace orvo {

/// A three-axis gantry: prismatic J1, J2, J3 along the base's x, y and z axes; the flange keeps one
/// orientation, its z axis pointing down. Each target has one solution or none. Lengths metres; s·q =
/// v + m on every joint, the mastering values lengths.
class RobotCartesian : public RobotKinematics
{
public:
    /// (@p o1, @p o2, @p o3) is the flange position at zero joint values without mastering. @p minLimits,
    /// @p maxLimits and @p masteringJoints hold at least @p dof values. Throws std::invalid_argument for
    /// fewer limits.
    RobotCartesian(const std::string& robotType, double o1, double o2, double o3, const std::vector<double>& minLimits,
                   const std::vector<double>& maxLimits, const Jps& masteringJoints, const std::string& axisFlip,
                   uint8_t dof = 3);
    ~RobotCartesian() override;

    /// 1 m: a gantry has no upper arm.
    double upperArmLength() const override;
    /// One type per link: {Base, UpperArm, Forearm, Forearm}; the last carriage takes the group of the
    /// one before it.
    std::vector<LinkType> getLinksType() const override;

protected:
    /// The one solution of @p flangeInBase (base frame); none unless the flange points straight down
    /// without a turn (within 2^-23 rad). A position beyond the travel still gives its solution.
    std::vector<Jps> calcAllIkSolutionForFlangePoseInBaseFrame(const Pose& flangeInBase,
                                                              const Jps& reference) const override;
    /// The model values of the linear joints for the position @p position.
    Jps linearModelValues(const OVector3d& position) const;

private:
    double m_o1; ///< flange x at zero [m]
    double m_o2; ///< flange y at zero [m]
    double m_o3; ///< flange z at zero [m]
};

/// A four-column gantry: a RobotCartesian whose revolute J4 turns the flange about the vertical. Its
/// flange frame is J4's own, z axis pointing up.
class RobotCartesianFourColumnsFourAxis : public RobotCartesian
{
public:
    /// The arguments of RobotCartesian for four joints.
    RobotCartesianFourColumnsFourAxis(const std::string& robotType, double o1, double o2, double o3,
                                      const std::vector<double>& minLimits, const std::vector<double>& maxLimits,
                                      const Jps& masteringJoints, const std::string& axisFlip);
    ~RobotCartesianFourColumnsFourAxis() override;

    /// One type per link: {Base, UpperArm, Forearm, Wrist, Wrist}.
    std::vector<LinkType> getLinksType() const override;

protected:
    /// The one solution of @p flangeInBase (base frame); none when its roll or pitch exceeds 2^-23 rad.
    /// J4 is left to the revision to turn into its limits.
    std::vector<Jps> calcAllIkSolutionForFlangePoseInBaseFrame(const Pose& flangeInBase,
                                                              const Jps& reference) const override;
};

} // namespace orvo
