#pragma once

#include <string>
#include <vector>

#include <Eigen/Geometry>

#include <orvo/robot_kinematics.h>

namespace orvo {

/// A six-axis arm of the UR layout: J1 about the vertical, J2 to J4 about three parallel horizontal
/// axes, J5 perpendicular to them and J6 perpendicular to J5. The wrist axes do not meet; the closed
/// form finds J1 from the J5 frame's position, J5 and J6 from the orientation, then the planar
/// three-link problem of J2 to J4: at most eight solutions. Lengths are metres.
class RobotUrLike : public RobotKinematics
{
public:
    /// Builds the model: @p d1 height of J2, @p a2 upper arm, @p a3 forearm, @p d4 net lateral offset of
    /// J4 from J2, @p d5 offset of J5 along the J4 frame's z, @p d6 offset of J6 along the J5 frame's -y.
    /// The shoulder and elbow offsets place the J2 to J4 frames along their common axis without moving
    /// the flange. @p minLimits and @p maxLimits hold at least six values (throws std::invalid_argument
    /// otherwise); @p flangeOrientation turns the flange after the quarter turn about x that points its
    /// z axis along J6.
    RobotUrLike(const std::string& robotType, CoupledType coupledType, double d1, double a2, double a3, double d4,
                double d5, double d6, double shoulderOffset, double elbowOffset, const std::vector<double>& minLimits,
                const std::vector<double>& maxLimits, const Jps& masteringJoints, const std::string& axisFlip,
                const OQuaternion& flangeOrientation);
    ~RobotUrLike() override;

    /// The upper-arm length a2.
    double upperArmLength() const override;
    /// Base, base, upper arm, forearm, and the links of J4 to J6 as wrist links.
    std::vector<LinkType> getLinksType() const override;

protected:
    /// Every solution of @p flangeInBase, at most eight, in branch order: two J1 values, two J5 signs
    /// each, two elbows each; joint values shifted into the soft-limit windows, each reproducing the
    /// pose. The reference is not used.
    std::vector<Jps> calcAllIkSolutionForFlangePoseInBaseFrame(const Pose& flangeInBase,
                                                              const Jps& reference) const override;
    /// The closed form of the nominal arm on its own flange (the quarter turn about x, then the
    /// configured orientation): the same solutions unchecked, in the same order. A derived model whose
    /// forward kinematics differs from the nominal arm uses them as approximations. Where J5 is singular
    /// J6 is put at 0 and J4 takes the rest; at and near there J6 at the angle of @p reference (0 without
    /// one) is offered as well.
    std::vector<Jps> calcNominalIkSolutions(const Pose& flangeInBase, const Jps& reference = Jps()) const;
    /// The nominal flange in the J6 frame.
    const Pose& nominalFlangeInJ6() const { return m_nominalFlangeInJ6; }

private:
    void calcWristQ5Q6(const Eigen::Isometry3d& t, double q1, double referenceQ6, std::vector<Jps>& solutions) const;
    void calcArmAngles(const Eigen::Isometry3d& t, double q1, double q5, double q6, std::vector<Jps>& solutions) const;

    double m_d1; ///< height of J2 above the base [m]
    double m_a2; ///< upper-arm length [m]
    double m_a3; ///< forearm length [m]
    double m_d4; ///< net lateral offset of J4 from J2 [m]
    double m_d5; ///< offset of J5 along the J4 frame's z [m]
    double m_d6; ///< offset of J6 along the J5 frame's -y [m]
    Pose m_nominalFlangeInJ6; ///< the nominal flange in the J6 frame
};

} // namespace orvo
