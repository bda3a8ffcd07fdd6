#pragma once

#include <string>
#include <vector>

#include <orvo/robot_kinematics.h>

namespace orvo {

/// A four-axis SCARA whose vertical motion comes first: the prismatic J1 lifts the whole arm, J2 and J3
/// turn it about vertical axes, J4 turns the flange about the vertical; the flange points down. Lengths
/// metres, angles radians; s·q = v + m on every joint, J1's mastering a length.
class ScaraFourAxisTranslation1st : public RobotKinematics
{
public:
    /// @p l1 and @p l2 the arm links J2-J3 and J3-J4, @p h3 the drop of J3 below J2, @p h4 of J4 below J3,
    /// @p zTool the flange's height at J1 = 0. @p minLimits, @p maxLimits and @p masteringJoints hold at
    /// least four values (J1 in metres). Throws std::invalid_argument for fewer limits.
    ScaraFourAxisTranslation1st(const std::string& robotType, double l1, double l2, double h3, double h4, double zTool,
                                const std::vector<double>& minLimits, const std::vector<double>& maxLimits,
                                const Jps& masteringJoints, const std::string& axisFlip,
                                const OQuaternion& flangeOrientation);
    ~ScaraFourAxisTranslation1st() override;

    /// The first arm link l1.
    double upperArmLength() const override;
    /// One type per link: {Base, Base, UpperArm, Forearm, Wrist}; the lifted column takes the base's.
    std::vector<LinkType> getLinksType() const override;

protected:
    /// Every solution of @p flangeInBase (base frame), at most two; none for a flange z axis more than
    /// 1e-6 rad from pointing down, beyond the arm's reach, or for a height more than 1e-6 m outside
    /// J1's soft limit (up to that it is clamped onto the limit).
    std::vector<Jps> calcAllIkSolutionForFlangePoseInBaseFrame(const Pose& flangeInBase,
                                                              const Jps& reference) const override;

private:
    double m_l1;    ///< arm link J2 to J3 [m]
    double m_l2;    ///< arm link J3 to J4 [m]
    double m_zTool; ///< flange height at J1 = 0 [m]
};

} // namespace orvo
