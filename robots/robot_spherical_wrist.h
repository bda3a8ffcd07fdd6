#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <Eigen/Geometry>

#include <orvo/robot_kinematics.h>

#include "spherical_wrist_ik.h"

namespace orvo {

/// A six-axis arm whose last three axes meet in the wrist centre: J1 turns the arm about the base's
/// vertical axis, J2 and J3 pitch the upper arm and the forearm, J4 to J6 roll, pitch and roll the
/// wrist. Its inverse kinematics has at most eight closed-form solutions. Lengths are metres.
class RobotSphericalWrist : public RobotKinematics
{
public:
    /// Builds the model. @p minLimits and @p maxLimits hold at least six values (mechanical limits per
    /// joint, radians); @p masteringJoints the mastering value of each joint; @p b is the lateral offset
    /// of J3 (0 for this family); @p flangeOrientation turns the flange frame after the quarter turn
    /// that points its z axis along J6. Throws std::invalid_argument for fewer than six limits.
    RobotSphericalWrist(const std::string& robotType, CoupledType coupledType, double c1, double a1, double c2,
                        double a2, double c3, double c4, const std::vector<double>& minLimits,
                        const std::vector<double>& maxLimits, const Jps& masteringJoints, const std::string& axisFlip,
                        double b, const RangeF& link3DynamicLimit, const RangeF& link4DynamicLimit,
                        const OQuaternion& flangeOrientation, const std::vector<double>& dhPassive);
    ~RobotSphericalWrist() override;

    /// The upper-arm length c2.
    double upperArmLength() const override;
    /// First splits J4 and J6 of every solution whose J5 model angle is at 0 or at ±π (where only their
    /// sum or difference matters) like the reference, keeping the flange pose; then the base's revision
    /// turns joints toward @p reference and drops what breaks the limits.
    void reviseIkSolution(const Jps& reference, std::vector<Jps>& solutions,
                          std::vector<SolsExceedLimit>* exceeded) const override;

    /// Every IK solution of @p flangeInBase (the flange pose in the base frame), at most eight, in branch
    /// order: J1 facing the wrist centre then turned over the top, two elbows each, two wrist flips each.
    /// Joint values shifted into the soft-limit windows, or the bare model angles with @p keepModelAngles.
    std::vector<Jps> solveSphericalWristIk(const Pose& flangeInBase, bool keepModelAngles) const;

    /// Appends the wrist solutions for the arm model angles q1 to q3 of the J6 frame @p lastJointPose.
    static void calcWristAngles(const Eigen::Isometry3d& lastJointPose, double q1, double q2, double q3,
                                std::vector<Jps>& solutions);

protected:
    /// solveSphericalWristIk(flangeInBase, false); the reference is not used.
    std::vector<Jps> calcAllIkSolutionForFlangePoseInBaseFrame(const Pose& flangeInBase,
                                                              const Jps& reference) const override;
    /// The two J1 model angles for the J6 frame @p lastJointPose, or nothing on the J1 axis.
    virtual std::optional<std::pair<double, double>> calcQ1Candidates(const Eigen::Isometry3d& lastJointPose) const;
    /// Appends the model-angle solutions with J1 model angle @p q1.
    virtual void calcIkForQ1(const Eigen::Isometry3d& lastJointPose, double q1, std::vector<Jps>& solutions) const;

    const SphericalWristLengths& lengths() const { return m_lengths; }

private:
    /// Moves J4 and J6 of @p solution at a J5 singularity to the split nearest @p reference.
    void splitAtWristSingularity(const Jps& reference, Jps& solution) const;

    SphericalWristLengths m_lengths;
    ForearmGeometry m_forearm;
};

} // namespace orvo
