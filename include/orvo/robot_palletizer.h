#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <orvo/jps.h>
#include <orvo/orvo_export.h>
#include <orvo/range_f.h>
#include <orvo/robot_kinematics.h>
#include <orvo_util/o_quaternion.h>
#include <orvo_util/pose.h>

namespace orvo {

/// The six lengths of a palletizer arm [m]; the arm lies in the vertical plane that J1 turns.
struct PalletizerLengths
{
    double p0; ///< height of J2 above the base frame
    double p1; ///< forward offset of J2 from the J1 axis
    double p2; ///< upper arm, J2 to J3 (vertical at zero angles)
    double p3; ///< forearm, J3 to the wrist pitch joint (horizontal at zero angles)
    double p4; ///< forward offset of the flange turn joint from the wrist pitch joint
    double p5; ///< drop of the flange turn joint below the wrist pitch joint
};

/// The shared geometry of the four-axis palletizers: J1 about the vertical, J2 and J3 pitching the arm
/// in one vertical plane, a wrist held level, J4 turning the flange about the vertical. The flange's z
/// axis points down. Leaves the inverse kinematics to the derived classes. Lengths metres, angles
/// radians; joint i's value q, model angle v and mastering m satisfy s·q = v + m, s = -1 on a flipped
/// axis.
class ORVO_EXPORT AbstractRobotPalletizer : public RobotKinematics
{
public:
    /// Builds the four joints from the lengths @p p0 to @p p5 (see PalletizerLengths). @p minLimits,
    /// @p maxLimits and @p masteringJoints hold at least four values (radians); @p dhPassive describes
    /// the passive linkages of the base; @p flangeOrientation turns the flange after the half turn that
    /// points its z axis down. Throws std::invalid_argument for fewer than four limits.
    AbstractRobotPalletizer(const std::string& robotType, CoupledType coupledType, double p0, double p1, double p2,
                            double p3, double p4, double p5, const std::vector<double>& minLimits,
                            const std::vector<double>& maxLimits, const Jps& masteringJoints,
                            const std::string& axisFlip, AlgoType algoType, const RangeF& link3DynamicLimit,
                            const std::vector<double>& dhPassive, const OQuaternion& flangeOrientation);
    AbstractRobotPalletizer(const AbstractRobotPalletizer& other);
    AbstractRobotPalletizer(AbstractRobotPalletizer&& other);
    ~AbstractRobotPalletizer() override;

    /// The upper-arm length p2.
    double upperArmLength() const override;
    const PalletizerLengths& lengths() const { return m_lengths; }

private:
    PalletizerLengths m_lengths;
};

/// The classic palletizer: a passive joint JX at the end of the forearm keeps the wrist level, so the
/// flange always points down and turns about the vertical only. At most four closed-form solutions.
class ORVO_EXPORT RobotPalletizer : public AbstractRobotPalletizer
{
public:
    /// The arguments of AbstractRobotPalletizer without the solution family.
    RobotPalletizer(const std::string& robotType, CoupledType coupledType, double p0, double p1, double p2, double p3,
                    double p4, double p5, const std::vector<double>& minLimits, const std::vector<double>& maxLimits,
                    const Jps& masteringJoints, const std::string& axisFlip, const RangeF& link3DynamicLimit,
                    const std::vector<double>& dhPassive, const OQuaternion& flangeOrientation);
    RobotPalletizer(const RobotPalletizer& other);
    RobotPalletizer(RobotPalletizer&& other);
    ~RobotPalletizer() override;

    /// Flange pose in the robot frame, through JX.
    Pose calcFlangeFk(const Jps& jps) const override;
    /// The frames of J1, J2, J3, JX and J4 in the robot frame, then those of the passive linkages.
    std::vector<Pose> calcTransformOfJoints(const Jps& jps) const override;
    /// Six links and the passive ones.
    size_t linkCount() const override;
    /// {0, 1, 2, 2, 3}.
    std::array<uint8_t, kJointLocationTypeCount> jointPoseIndexes() const override;

protected:
    /// Every solution of @p flangeInBase (base frame), at most four: J1 facing the target with both
    /// elbows, then J1 turned by a half turn with both. None for a flange z axis more than 1e-6 rad from
    /// pointing down, a target within 1e-6 m of the J1 axis or out of reach. The reference is not used.
    std::vector<Jps> calcAllIkSolutionForFlangePoseInBaseFrame(const Pose& flangeInBase,
                                                              const Jps& reference) const override;
    /// The chain "link_0" (base pose) to "link_5": J1, J2, J3 within their soft limits, JX unbounded, J4
    /// within its soft limits, and "flange_frame" on J4's body (include <orvo/rigid_body_chain.h>).
    kinematics::RigidBodyChain createRigidBodyChain() const override;
    /// Chain coordinates (J1, J2, J3, JX, J4): the model's coupling removed, and JX's value
    /// -s1·d2 - s2·d3 of the decoupled J2 and J3; JX's mastering part sits in its origin.
    kinematics::internal::JpsToQ calcJpsToQ() const override;
    /// The joints of the chain in body order: J1, J2, J3, JX, J4.
    std::vector<RobotJoint> chainJoints() const;

private:
    /// JX's value for the decoupled joint values @p d: it undoes the pitch of J2 and J3.
    ORVO_NO_EXPORT double calcAngleJX(const Jps& d) const;

    RobotJoint m_jointJX; ///< the passive joint, on the forearm's end, J4 placed after it
};

/// A five-axis palletizer whose wrist pitch J4 is a driven joint set so that the flange points down, as
/// the parallelogram of RobotPalletizer holds it; J5 turns the flange about the vertical. At most four
/// closed-form solutions of five joints.
class ORVO_EXPORT PalletizerFiveAxisKukaKr4702PaLike : public RobotKinematics
{
public:
    /// Lengths as PalletizerLengths, p3 ending at J4 and p4, p5 placing J5. @p minLimits, @p maxLimits
    /// and @p masteringJoints hold at least five values. Throws std::invalid_argument for fewer limits.
    PalletizerFiveAxisKukaKr4702PaLike(const std::string& robotType, CoupledType coupledType, double p0, double p1,
                                       double p2, double p3, double p4, double p5,
                                       const std::vector<double>& minLimits, const std::vector<double>& maxLimits,
                                       const Jps& masteringJoints, const std::string& axisFlip,
                                       const RangeF& link3DynamicLimit, const std::vector<double>& dhPassive,
                                       const OQuaternion& flangeOrientation);
    PalletizerFiveAxisKukaKr4702PaLike(const PalletizerFiveAxisKukaKr4702PaLike& other);
    PalletizerFiveAxisKukaKr4702PaLike(PalletizerFiveAxisKukaKr4702PaLike&& other);
    ~PalletizerFiveAxisKukaKr4702PaLike() override;

    /// The upper-arm length p2.
    double upperArmLength() const override;
    /// The frames of J1 to J5 in the robot frame, then those of the J3 and the J2 passive linkage.
    std::vector<Pose> calcTransformOfJoints(const Jps& jps) const override;
    /// {0, 1, 2, 2, 3}.
    std::array<uint8_t, kJointLocationTypeCount> jointPoseIndexes() const override;
    const PalletizerLengths& lengths() const { return m_lengths; }

protected:
    /// Every solution of @p flangeInBase (base frame), at most four, with J4's model angle minus those
    /// of J2 and J3; none as for RobotPalletizer. The reference is not used.
    std::vector<Jps> calcAllIkSolutionForFlangePoseInBaseFrame(const Pose& flangeInBase,
                                                              const Jps& reference) const override;

private:
    PalletizerLengths m_lengths;
};

} // namespace orvo
