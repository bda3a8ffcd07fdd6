#pragma once

#include <string>
#include <vector>

#include <Eigen/Geometry>

#include <orvo/robot_kinematics.h>

namespace orvo {

/// A six-axis spherical-wrist arm whose forearm is driven through a parallel link (Kawasaki BX250L):
/// the J3 value sets the forearm's angle against the base, not against the upper arm, and two passive
/// joints of the link follow J2. Closed-form IK with at most eight solutions. Lengths are metres.
class RobotKawasakiBX250L : public RobotKinematics
{
public:
    /// Builds the model: @p d0 height and @p d1 forward offset of J2, @p d2 upper arm (J2 to the elbow
    /// pivot), @p d3 and @p d4 height and forward offset of J3 from the elbow pivot, @p d5 forearm (J3 to
    /// the wrist centre), @p d6 wrist centre to J6; @p d7 and @p d8 place the rear passive joint behind
    /// and above J2. The limit lists hold at least six values (throws std::invalid_argument otherwise).
    RobotKawasakiBX250L(const std::string& robotType, CoupledType coupledType, double d0, double d1, double d2,
                        double d3, double d4, double d5, double d6, double d7, double d8,
                        const std::vector<double>& minLimits, const std::vector<double>& maxLimits,
                        const Jps& masteringJoints, const std::string& axisFlip, const RangeF& link3DynamicLimit,
                        const OQuaternion& flangeOrientation);
    ~RobotKawasakiBX250L() override;

    /// d3 + d2.
    double upperArmLength() const override;
    /// The flange pose of the joint values, which are used as they are (J3 is absolute by mechanism).
    Pose calcFlangeFk(const Jps& jps) const override;
    /// First shares J4 and J6 of every solution whose J5 model angle is 0 like the reference (only their
    /// sum turns the flange there), then the base's revision.
    void reviseIkSolution(const Jps& reference, std::vector<Jps>& solutions,
                          std::vector<SolsExceedLimit>* exceeded) const override;
    /// The frames of J1 to J6, then the rear passive joint and the elbow pivot: eight poses.
    std::vector<Pose> calcTransformOfJoints(const Jps& jps) const override;
    /// Base, J1 to J6, then the two passive links: 0, 0, 1, 2, 2, 3, 3, 1, 1.
    std::vector<LinkType> getLinksType() const override;
    /// {0, 1, 7, 3, 4}: the elbow pivot stands in for the J3 frame.
    std::array<uint8_t, kJointLocationTypeCount> jointPoseIndexes() const override;

protected:
    /// Every solution of @p flangeInBase, at most eight, in branch order (J1 candidate, forearm
    /// candidate, J5 sign), each reproducing the pose; none with the wrist centre on the J1 axis. The
    /// reference is not used.
    std::vector<Jps> calcAllIkSolutionForFlangePoseInBaseFrame(const Pose& flangeInBase,
                                                              const Jps& reference) const override;
    /// Seven chain coordinates: J1, J2, the elbow pivot turning back by J2, then J3 to J6.
    kinematics::internal::JpsToQ calcJpsToQ() const override;

private:
    void calcIkWithQ1(const Eigen::Isometry3d& t, const Eigen::Vector3d& wristCentre, double q1,
                      std::vector<Jps>& solutions) const;
    static void calcIkForWrist(const Eigen::Isometry3d& t, double q1, double q2, double q3, std::vector<Jps>& solutions);
    /// Moves J4 and J6 of @p solution at J5 model angle 0 to the split nearest @p reference.
    void splitAtWristSingularity(const Jps& reference, Jps& solution) const;

    double m_d0; ///< height of J2 [m]
    double m_d1; ///< forward offset of J2 [m]
    double m_d2; ///< upper arm, J2 to the elbow pivot [m]
    double m_d3; ///< height of J3 above the elbow pivot [m]
    double m_d4; ///< forward offset of J3 from the elbow pivot [m]
    double m_d5; ///< forearm, J3 to the wrist centre [m]
    double m_d6; ///< wrist centre to J6 [m]
    RobotJoint m_j2PassiveJoint0; ///< rear passive joint of the parallel link, in the J1 frame
    RobotJoint m_j2PassiveJoint1; ///< elbow pivot, in the J2 frame; turns back by J2's model angle
};

} // namespace orvo
