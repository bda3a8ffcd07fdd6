#pragma once

#include <string>
#include <vector>

#include <Eigen/Geometry>

#include <orvo/robot_kinematics.h>
#include <orvo/robot_parameters.h>

namespace orvo {

/// A six-axis arm with a shoulder offset, an angled forearm and an offset wrist (ARX X5A), solved in
/// closed form with at most eight solutions. Its one description is the joint list built from ten
/// geometry values; forward kinematics is the base's, with the flange at the last joint's frame. DH rows
/// of the parameter file, when six are given, must describe the same arm (agreesWithDhRows()).
class RobotARX : public RobotKinematics
{
public:
    /// Builds the model from the geometry values g0 … g9 [m] (at least ten; throws std::invalid_argument
    /// otherwise, and for fewer than six limits). @p dhRows are kept for agreesWithDhRows().
    RobotARX(const std::string& robotType, CoupledType coupledType, const std::vector<double>& geometry,
             const std::vector<DhRow>& dhRows, const std::vector<double>& minLimits,
             const std::vector<double>& maxLimits, const Jps& masteringJoints, const std::string& axisFlip);
    ~RobotARX() override;

    /// g3, the upper arm.
    double upperArmLength() const override;

    /// True without six DH rows; with six, true when the flange of the modified-DH chain (J2 and J5
    /// negated, then the DH flange rotation) equals the model's flange within 1e-9 at a fixed set of
    /// joint vectors.
    bool agreesWithDhRows() const;

protected:
    /// Every solution of @p flangeInBase, at most eight, in branch order (J1 candidate, wrist branch,
    /// elbow sign), each reproducing the pose. Where only the sum of J2 to J4 and J6 is fixed (J5 at a
    /// quarter turn) J6 is put at 0, and at and near there the reference's J6 is offered as well.
    std::vector<Jps> calcAllIkSolutionForFlangePoseInBaseFrame(const Pose& flangeInBase,
                                                              const Jps& reference) const override;

private:
    void calcIkWithQ1(const Eigen::Isometry3d& t, double q1, double referenceB, std::vector<Jps>& solutions) const;
    void calcIkForArm(const Eigen::Isometry3d& t, double q1, double a, double b, std::vector<Jps>& solutions) const;
    /// The flange pose of the DH chain at @p q (six rows).
    Pose calcDhFlangeFk(const Jps& q) const;

    std::vector<double> m_geometry; ///< g0 … g9 [m]
    std::vector<RobotJoint> m_dhJoints; ///< one joint per DH row when there are six, else empty
};

} // namespace orvo
