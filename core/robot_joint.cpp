/*
 * Builds a joint from an origin pose, a normalised axis and a limit range, and holds each soft
 * limit within the mechanical limit on its own side.
 */
#include <orvo/robot_kinematics.h>

#include <cmath>

namespace orvo {

RobotJoint::RobotJoint() = default;

RobotJoint::RobotJoint(const OVector3d& position, const OVector3d& rpy, const OVector3d& axis, double lower, double upper,
                       uint8_t kind)
    : RobotJoint(Pose(position, OQuaternion::fromRpy(rpy)), axis, lower, upper, kind)
{
}

RobotJoint::RobotJoint(const Pose& origin, const OVector3d& axis, double lower, double upper, uint8_t kind)
    : origin(origin), axis(axis.normalized()), limit(lower, upper), softLimit(lower, upper), kind(kind)
{
}

// fmax and fmin keep the mechanical limit when the requested value is NaN.
void RobotJoint::setSoftLowerLimit(double value)
{
    softLimit.lower = std::fmax(value, limit.lower);
}

void RobotJoint::setSoftUpperLimit(double value)
{
    softLimit.upper = std::fmin(value, limit.upper);
}

// With a mechanical range of [-3, 3], a request for [-4, 2] becomes [-3, 2]: each end is clamped
// separately.
void RobotJoint::setSoftLimit(const RangeF& range)
{
    setSoftLowerLimit(range.lower);
    setSoftUpperLimit(range.upper);
}

} // namespace orvo
