#include "robot_general_spherical_wrist.h"

#include "closed_form_solutions.h"
#include "general_spherical_wrist_ik.h"
#include "model_angle_refinement.h"

namespace orvo {

RobotGeneralSphericalWrist::~RobotGeneralSphericalWrist() = default;

std::vector<Jps> RobotGeneralSphericalWrist::calcAllIkSolutionForFlangePoseInBaseFrame(const Pose& flangeInBase,
                                                                                      const Jps&) const
{
    return toVerifiedJps(flangeInBase, solveSphericalWristIk(flangeInBase, true));
}

std::optional<std::pair<double, double>>
RobotGeneralSphericalWrist::calcQ1Candidates(const Eigen::Isometry3d& lastJointPose) const
{
    return calcGeneralSphericalWristQ1Candidates(lengths(), lastJointPose);
}

void RobotGeneralSphericalWrist::calcIkForQ1(const Eigen::Isometry3d& lastJointPose, double q1,
                                             std::vector<Jps>& solutions) const
{
    calcGeneralSphericalWristIkForQ1(lengths(), lastJointPose, q1, solutions);
}

std::vector<Jps> RobotGeneralSphericalWrist::toVerifiedJps(const Pose& flangeInBase, std::vector<Jps> modelAngles) const
{
    // The closed form is exact up to rounding away from its ill-conditioned poses. Near them (where a
    // cosine was clamped at the border of the reach, or the wrist was taken as singular within 1e-6)
    // the refinement moves the solution onto the pose or drops it.
    const Eigen::Isometry3d target = flangeInBase.toAffineEigen();
    std::vector<Jps> solutions;
    solutions.reserve(modelAngles.size());
    for (Jps& angles : modelAngles) {
        if (isWellConditioned(lengths(), angles)
            || refineModelAnglesOntoPose(*this, flangeInLastJoint(), target, angles))
            solutions.push_back(modelAnglesToJps(*this, angles));
    }
    wrapIntoJointLimitWindow(joints(), solutions);
    return solutions;
}

} // namespace orvo
