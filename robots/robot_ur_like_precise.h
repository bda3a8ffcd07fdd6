#pragma once

#include <memory>
#include <string>
#include <vector>

#include <orvo/robot_parameters.h>

#include "robot_ur_like.h"

namespace orvo {

namespace kinematics {
class Manipulator;
}

/// The eight random IK seeds of a target: a std::mt19937 seeded with the low 32 bits of the integer part of
/// 1000 × the squared length of @p flangeInBase's position (0 when that is not finite), then @p dof values
/// 2π·u − π per seed, u from std::generate_canonical<double, 53> (two draws each). The same target
/// position always gives the same seeds.
std::vector<Jps> randomIkSeeds(const Pose& flangeInBase, uint8_t dof);

/// A UR-like arm whose real geometry is given by calibrated modified-DH rows (every axis slightly shifted
/// and tilted from the nominal one). Forward kinematics and the rigid-body chain follow the calibrated
/// rows; the inverse kinematics is solved numerically on that chain from seeds: the reference, the
/// closed form of the nominal arm, eight fixed joint vectors, zero and eight random vectors. The joint
/// frames of the posture evaluation stay those of the nominal arm.
class RobotURLikePrecise : public RobotUrLike
{
public:
    /// @p geometry holds the nominal d1, a2, a3, d4, d5, d6 first; @p calibrationRows one row
    /// Tx(a)·Rx(alpha)·Tz(d)·Rz(theta) per joint, J1 first, taking the joint values unchanged (no
    /// mastering, no flip). Throws std::invalid_argument for fewer than six lengths or rows.
    RobotURLikePrecise(const std::string& robotType, CoupledType coupledType, std::vector<double> geometry,
                       const std::vector<DhRow>& calibrationRows, double shoulderOffset, double elbowOffset,
                       const std::vector<double>& minLimits, const std::vector<double>& maxLimits,
                       const Jps& masteringJoints, const std::string& axisFlip, const OQuaternion& flangeOrientation);
    ~RobotURLikePrecise() override;

    /// With @p constraint 0 and a reference, the first solution (from the reference, then the seeds in
    /// order) that survives the revision; otherwise the best of all solutions. Count 0 when none.
    Jps calcJpsFlangeIk(const Pose& flange, const Jps& reference, int constraint) const override;
    /// The joint frames of the nominal arm (robot frame), independent of the calibration.
    std::vector<Pose> calcTransformOfJoints(const Jps& jps) const override;

    /// True when the calibrated flange stays within 5 mm and 0.5° of the nominal one at a fixed set of
    /// joint vectors: otherwise the rows describe another arm (or its mastering and flips do not match
    /// the nominal ones) and the nominal closed form gives no useful seeds.
    bool agreesWithNominalArm() const;

protected:
    /// Every numerical solution from every seed; the reference is not used.
    std::vector<Jps> calcAllIkSolutionForFlangePoseInBaseFrame(const Pose& flangeInBase,
                                                              const Jps& reference) const override;

private:
    std::vector<Jps> calcNumericIkSolutions(const Pose& flangeInBase, const Jps& reference, int constraint) const;
    /// The nominal flange in the base frame.
    Pose nominalFlangeInBase(const Jps& jps) const;

    std::shared_ptr<const kinematics::Manipulator> m_manipulator; ///< the calibrated chain
    std::vector<RobotJoint> m_nominalJoints;                       ///< the nominal UR joints, limits (-π, π)
};

} // namespace orvo
