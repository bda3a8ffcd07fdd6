#pragma once

#include <string>
#include <vector>

#include <orvo/robot_palletizer.h>

namespace orvo {

/// A four-axis palletizer held by parallel links in two places: a passive joint P1 at the end of the
/// upper arm turns back by J2's model angle, so that the short segment above it and J3 keep their
/// orientation, and P2 at the end of the forearm turns back by J3's, so that J4 hangs level. J3's value
/// is the forearm's angle against the base; no coupling terms enter the joint values.
class RobotPalletizer_KAWASAKI : public AbstractRobotPalletizer
{
public:
    /// Lengths [m]: @p d0 height and @p d1 forward offset of J2, @p d2 upper arm J2 to P1, @p d3 fixed
    /// vertical segment P1 to J3, @p d4 forearm J3 to P2, @p d5 forward offset and @p d6 drop of J4 from
    /// P2. The other arguments as for AbstractRobotPalletizer.
    RobotPalletizer_KAWASAKI(const std::string& robotType, CoupledType coupledType, double d0, double d1, double d2,
                             double d3, double d4, double d5, double d6, const std::vector<double>& minLimits,
                             const std::vector<double>& maxLimits, const Jps& masteringJoints,
                             const std::string& axisFlip, const RangeF& link3DynamicLimit,
                             const std::vector<double>& dhPassive, const OQuaternion& flangeOrientation);
    ~RobotPalletizer_KAWASAKI() override;

    /// The upper arm d2, J2 to P1: the long link that the arm's reach and speed scale with.
    double upperArmLength() const override;
    /// Flange pose in the robot frame; the joint values enter as they are, whatever the coupling.
    Pose calcFlangeFk(const Jps& jps) const override;
    /// The frames of J1, J2, J3, P2 and J4 in the robot frame, then those of the passive linkages.
    std::vector<Pose> calcTransformOfJoints(const Jps& jps) const override;
    /// Six links and the passive ones.
    size_t linkCount() const override;

protected:
    /// Every solution of @p flangeInBase (base frame), at most four, in the branch order of
    /// RobotPalletizer; none for a flange z axis more than 1e-6 rad from pointing down, a target within
    /// 1e-6 m of the J1 axis or out of reach. The reference is not used.
    std::vector<Jps> calcAllIkSolutionForFlangePoseInBaseFrame(const Pose& flangeInBase,
                                                              const Jps& reference) const override;
    /// Chain coordinates (J1, J2, P1, J3, P2, J4) = (j1, j2, j2, j3, j3, j4).
    kinematics::internal::JpsToQ calcJpsToQ() const override;
    /// The joints of the chain in body order: J1, J2, P1, J3, P2, J4.
    std::vector<RobotJoint> chainJoints() const;

private:
    double m_upperLinkLength; ///< d2 [m]
    RobotJoint m_jointP1;     ///< passive joint at the end of the upper arm; J3 is placed after it
    RobotJoint m_jointP2;     ///< passive joint at the end of the forearm; J4 is placed after it
};

} // namespace orvo
