#pragma once

#include <memory>
#include <string>
#include <vector>

#include <Eigen/Geometry>

#include "generated_ik/yaik_base.h"
#include "offset_wrist_solutions.h"
#include "robot_general_spherical_wrist.h"

namespace orvo {

/// A six-axis arm whose wrist axes do not meet: J5 beside the forearm axis (y5), J6 above J5 (zF), and
/// J3 ahead of J2 (xE). Its IK merges two roads: a fixed-point iteration on the spherical-wrist
/// solution of a target shifted by the wrist offsets, once per posture branch, and the generated
/// closed-form solver of its wrist type (with two slightly tilted targets when no solution lies near a
/// non-zero reference). Every solution is refined onto the pose and kept only when it reproduces it.
/// Owns its generated solver; not copyable.
class RobotSixAxisWristOffset : public RobotGeneralSphericalWrist
{
public:
    /// Builds the model: lengths as RobotSphericalWrist's, @p b the lateral offset of J3, @p yW the total
    /// lateral offset of the wrist (J3 plus J5), @p zF the offset of J6 from J5 along the J5 frame's z,
    /// @p xE the forward offset of J3 in the J2 frame [m]; @p wristType (0 to 6) selects the generated
    /// solver, another value none.
    RobotSixAxisWristOffset(const std::string& robotType, CoupledType coupledType, int wristType, double c1,
                            double a1, double c2, double a2, double c3, double c4, double b, double yW, double zF,
                            double xE, const std::vector<double>& minLimits, const std::vector<double>& maxLimits,
                            const Jps& masteringJoints, const std::string& axisFlip, const RangeF& link3DynamicLimit,
                            const OQuaternion& flangeOrientation);
    ~RobotSixAxisWristOffset() override;
    RobotSixAxisWristOffset(const RobotSixAxisWristOffset&) = delete;
    RobotSixAxisWristOffset& operator=(const RobotSixAxisWristOffset&) = delete;

    /// The base's revision: whole turns toward @p reference and the limits, without splitting J4 and
    /// J6 (the wrist axes do not line up here).
    void reviseIkSolution(const Jps& reference, std::vector<Jps>& solutions,
                          std::vector<SolsExceedLimit>* exceeded) const override;

    /// The generated solver, null for a wrist type outside 0 to 6.
    const YaikBase* generatedSolver() const { return m_generatedSolver.get(); }

    /// The iterative solutions of @p flangeInBase alone, as model angles, each reproducing the pose.
    std::vector<Jps> calcIterativeOffsetWristIk(const Pose& flangeInBase) const;
    /// The generated solver's solutions of @p solvedPose, refined onto @p flangeInBase and kept when they
    /// reproduce it, appended to @p modelAngles.
    void calcGeneratedSolverIk(const Eigen::Isometry3d& solvedPose, const Eigen::Isometry3d& flangeInBase,
                               std::vector<Jps>& modelAngles) const;

protected:
    /// Every distinct solution of @p flangeInBase from both roads, in the soft-limit windows. With a
    /// non-zero @p reference, solutions equal to it up to whole turns take its turns and the list is
    /// ordered nearest first; otherwise in the clustered joint order.
    std::vector<Jps> calcAllIkSolutionForFlangePoseInBaseFrame(const Pose& flangeInBase,
                                                              const Jps& reference) const override;

private:
    /// The spherical-wrist model angles of the flange pose @p target, with the J2 to J3 link folded
    /// into one upper arm: J2 and J3 turned back by the fold angle. With @p near only those of the J1
    /// candidate nearer to its J1.
    std::vector<Jps> solveFoldedSphericalWrist(const Eigen::Isometry3d& target, const Jps* near = nullptr) const;
    /// Follows the branch of @p start to the fixed point of the offset correction; appends it to
    /// @p modelAngles when it reproduces @p target after refinement.
    void iterateOffsetWristBranch(const Eigen::Isometry3d& target, Jps start, std::vector<Jps>& modelAngles) const;
    /// The target of the spherical step that puts the offset flange of @p modelAngles at @p target.
    Eigen::Isometry3d shiftedTarget(const Eigen::Isometry3d& target, const Jps& modelAngles) const;
    /// Model angles to joint values in the soft-limit windows.
    std::vector<Jps> toJps(const std::vector<Jps>& modelAngles) const;

    SphericalWristLengths m_foldedLengths; ///< spherical-wrist lengths with the upper arm √(c2² + xE²)
    double m_fold;                         ///< atan2(xE, c2), the turn of the folded upper arm [rad]
    double m_y5;                           ///< lateral offset of J5 in the J4 frame [m]
    double m_zF;                           ///< offset of J6 from J5 along the J5 frame's z [m]
    std::unique_ptr<YaikBase> m_generatedSolver;
};

} // namespace orvo
