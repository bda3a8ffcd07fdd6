#pragma once

#include <memory>
#include <string>
#include <vector>

#include <orvo/robot_kinematics.h>

#include "generated_ik/yaik_base.h"

namespace orvo {

/// A six-axis painting arm whose wrist rolls about three inclined axes: J4, J5 and J6 all turn about
/// their frames' x axes, J5 and J6 tilted against each other by α = atan(E7 / E8). Its IK is the
/// generated closed-form solver of this geometry, which the model owns; every solution is refined onto
/// the pose and kept only when it reproduces it. The solver knows no offsets E2 and E4: the factory
/// refuses parameter files that have them. Not copyable.
class RobotPaintingSixAxis : public RobotKinematics
{
public:
    /// Builds the model from the geometry E1 (height of J2), E2 (forward offset of J2), E3 (upper arm),
    /// E4 (J3 to J4), E5 (J4 to J5), E6, E7, E8 (place of J6 and the tilt) [m]; @p minLimits and
    /// @p maxLimits hold six values [rad]. Mastering m0 to m4 sits in the joint frames, m5 in the flange.
    /// Throws std::invalid_argument for fewer than six limits.
    RobotPaintingSixAxis(const std::string& robotType, double e1, double e2, double e3, double e4, double e5,
                         double e6, double e7, double e8, const std::vector<double>& minLimits,
                         const std::vector<double>& maxLimits, const Jps& masteringJoints, const std::string& axisFlip,
                         const RangeF& link3DynamicLimit, const std::vector<double>& dhPassive,
                         const OQuaternion& flangeOrientation);
    ~RobotPaintingSixAxis() override;
    RobotPaintingSixAxis(const RobotPaintingSixAxis&) = delete;
    RobotPaintingSixAxis& operator=(const RobotPaintingSixAxis&) = delete;

    /// E3.
    double upperArmLength() const override;
    /// Base, base, upper arm, forearm, then wrist for the last three links.
    std::vector<LinkType> getLinksType() const override;
    /// The generated solver of this geometry.
    const YaikBase& generatedSolver() const { return *m_solver; }

protected:
    /// Every solution of the generated solver for @p flangeInBase, as joint values in the soft-limit
    /// windows, in the solver's order. The reference is not used.
    std::vector<Jps> calcAllIkSolutionForFlangePoseInBaseFrame(const Pose& flangeInBase,
                                                              const Jps& reference) const override;

private:
    double m_e3;
    std::unique_ptr<YaikBase> m_solver;
};

} // namespace orvo
