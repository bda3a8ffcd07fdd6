#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <Eigen/Geometry>

#include "robot_spherical_wrist.h"

namespace orvo {

/// A spherical-wrist arm whose J3, and with it forearm and wrist, sits at a lateral offset b along the J2
/// axis (for example the Stäubli TX2 arms). J1 turns the arm so that the wrist centre lies at lateral
/// distance b from the arm plane; J2 and J3 solve the two-link problem in that offset plane; the wrist
/// step is that of RobotSphericalWrist. At most eight solutions, each reproducing its target.
class RobotGeneralSphericalWrist : public RobotSphericalWrist
{
public:
    /// The arguments of RobotSphericalWrist, with @p b the lateral offset of J3 [m].
    using RobotSphericalWrist::RobotSphericalWrist;
    ~RobotGeneralSphericalWrist() override;

protected:
    /// The closed-form solutions of @p flangeInBase, each refined onto it when rounding left it beside
    /// the pose and dropped when it still misses by more than kIkSolutionTolerance; joint values in the
    /// soft-limit windows. The reference is not used.
    std::vector<Jps> calcAllIkSolutionForFlangePoseInBaseFrame(const Pose& flangeInBase,
                                                              const Jps& reference) const override;
    std::optional<std::pair<double, double>> calcQ1Candidates(const Eigen::Isometry3d& lastJointPose) const override;
    void calcIkForQ1(const Eigen::Isometry3d& lastJointPose, double q1, std::vector<Jps>& solutions) const override;

    /// Refines every model-angle solution of @p modelAngles onto @p flangeInBase, drops those that do
    /// not get there, and turns the others into joint values in the soft-limit windows.
    std::vector<Jps> toVerifiedJps(const Pose& flangeInBase, std::vector<Jps> modelAngles) const;
};

} // namespace orvo
