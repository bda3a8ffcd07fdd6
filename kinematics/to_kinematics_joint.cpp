#include "kinematics/to_kinematics_joint.h"

#include <cmath>

#include <orvo/tolerances.h>

namespace orvo::kinematics {

// An axis off the coordinate axes keeps only the direction and sign of its first non-negligible
// component; the robot families pass axes along ±x, ±y or ±z.
Joint toKinematicsJoint(const RobotJoint& joint, int qIndex)
{
    const bool prismatic = joint.kind == 1;
    const Eigen::Vector3d axis = joint.axis.toEigen();
    int component = 2;
    if (std::abs(axis.x()) > kLimitTolerance)
        component = 0;
    else if (std::abs(axis.y()) > kLimitTolerance)
        component = 1;
    const int32_t code = prismatic ? TranslationX + component : RotationX + component;
    return Joint(qIndex, prismatic ? JointType::Prismatic : JointType::Revolute, code, joint.origin.toAffineEigen(),
                 axis[component] < 0.0);
}

} // namespace orvo::kinematics
