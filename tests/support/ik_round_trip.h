#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include <orvo/robot_kinematics.h>

#include "support/joint_checks.h"

namespace orvo::test {

/// The larger of the position distance [m] and the relative rotation angle [rad] of two poses (NaN
/// when either holds one).
inline double flangeDistance(const Pose& a, const Pose& b)
{
    const Eigen::Isometry3d x = a.toAffineEigen();
    const Eigen::Isometry3d y = b.toAffineEigen();
    const double position = (x.translation() - y.translation()).norm();
    const Eigen::AngleAxisd relative(Eigen::Matrix3d(x.linear().transpose() * y.linear()));
    if (std::isnan(position) || std::isnan(relative.angle()))
        return NAN;
    return std::max(position, std::abs(relative.angle()));
}

/// Checks the IK of @p model at the pose of @p q: every solution of calcAllFlangeIkSolution (with
/// @p reference) reproduces the pose within @p tolerance. Returns whether one of them equals @p q up to
/// whole turns within @p tolerance.
inline bool expectSolutionsReproduce(const RobotKinematics& model, const Jps& q, const Jps& reference,
                                     double tolerance = 1e-9)
{
    const Pose target = model.calcFlangeFk(q);
    const std::vector<Jps> solutions = model.calcAllFlangeIkSolution(target, reference);
    bool found = false;
    for (const Jps& s : solutions) {
        EXPECT_LE(flangeDistance(model.calcFlangeFk(s), target), tolerance) << s.toString();
        found = found || sameUpToWholeTurns(s, q, tolerance);
    }
    return found;
}

/// expectSolutionsReproduce with a zero reference must hold @p q, and calcJpsFlangeIk(FK(q), q, 0) must
/// return @p q.
inline void expectIkRoundTrip(const RobotKinematics& model, const Jps& q, double tolerance = 1e-9)
{
    EXPECT_TRUE(expectSolutionsReproduce(model, q, Jps(model.dof()), tolerance)) << "misses " << q.toString();
    const Jps best = model.calcJpsFlangeIk(model.calcFlangeFk(q), q, 0);
    EXPECT_TRUE(best.isApprox(q, tolerance)) << "best " << best.toString();
}

} // namespace orvo::test
