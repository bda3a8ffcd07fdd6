#pragma once

#include <vector>

#include <Eigen/Core>

#include <orvo/jps.h>

namespace orvo {

/// Interface of the generated closed-form IK solvers. A solver holds only its link constants and
/// is read-only after construction, so one object may serve several threads at once.
class YaikBase
{
public:
    virtual ~YaikBase();

    /// Every verified solution of @p target, the pose of joint 6's frame in the robot base frame
    /// (the flange pose with the flange-in-joint-6 offset removed): Jps of count 6, robot joint
    /// values in [−π, π]. An empty list when the target has no solution.
    virtual std::vector<Jps> solveIk(const Eigen::Matrix4d& target) const = 0;

protected:
    YaikBase() = default;
    YaikBase(const YaikBase&) = default;
    YaikBase& operator=(const YaikBase&) = default;
};

} // namespace orvo
