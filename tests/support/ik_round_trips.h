#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include <QJsonArray>
#include <QJsonObject>

#include <orvo/robot_kinematics.h>

#include <gtest/gtest.h>

#include "support/joint_checks.h"
#include "support/sample_robots.h"

namespace orvo::test {

/// Largest of the position distance [m] and the Frobenius distance of the rotation matrices.
inline double poseError(const Pose& a, const Pose& b)
{
    const Eigen::Isometry3d x = a.toAffineEigen();
    const Eigen::Isometry3d y = b.toAffineEigen();
    return std::max((x.translation() - y.translation()).norm(), (x.linear() - y.linear()).norm());
}

/// Distance of the positions alone [m].
inline double positionError(const Pose& a, const Pose& b)
{
    return (a.toAffineEigen().translation() - b.toAffineEigen().translation()).norm();
}

/// A parameter file like @p algo with a mastering value on each of @p dof joints (degrees, or
/// millimetres for prismatic joints), every axis flipped and the robot mounted by a base pose.
inline QJsonObject withMasteringFlipsAndBase(QJsonObject algo, int dof)
{
    const double values[] = {7.0, -11.0, 13.0, -17.0, 19.0, -23.0, 29.0};
    QJsonArray mastering;
    for (int i = 0; i < dof; ++i)
        mastering.append(values[i]);
    algo["mastering_joints"] = mastering;
    algo["axis_flip"] = QString(dof, QLatin1Char('1'));
    algo["robot_frame_in_robot_base_frame"] = QJsonArray{0.1, -0.2, 0.3, 10, -20, 30};
    return algo;
}

/// Draws @p draws joint vectors q inside the limits of @p model (changed by @p adjust when given, and
/// drawn again when that leaves the limits) and checks, for each that @p skip does not refuse
/// (ill-conditioned draws have tests of their own): every solution of calcAllFlangeIkSolution(FK(q))
/// reproduces FK(q) within 1e-9 by @p error, one of them is q up to whole turns (1e-9), and
/// calcJpsFlangeIk(FK(q), q, 0) returns q. Returns how many were checked.
template <typename Random>
int checkIkRoundTrips(const RobotKinematics& model, Random& random, int draws,
                      const std::function<bool(const Jps&)>& skip,
                      double (*error)(const Pose&, const Pose&) = poseError,
                      const std::function<void(Jps&)>& adjust = nullptr)
{
    int tested = 0;
    // An adjusted draw outside the limits is drawn again, a bounded number of times.
    for (int n = 0, attempts = 0; n < draws && attempts < 100 * draws; ++attempts) {
        Jps q = drawJpsInLimits(model, random);
        EXPECT_EQ(q.count(), model.dof());
        if (adjust) {
            adjust(q);
            if (!model.isJpsInLimits(q))
                continue;
        }
        ++n;
        if (q.count() != model.dof() || skip(q))
            continue;
        SCOPED_TRACE(q.toString());
        ++tested;
        const Pose target = model.calcFlangeFk(q);
        const std::vector<Jps> solutions = model.calcAllFlangeIkSolution(target, q);
        bool found = false;
        for (const Jps& s : solutions) {
            EXPECT_LE(error(model.calcFlangeFk(s), target), 1e-9) << s.toString();
            found = found || sameUpToWholeTurns(s, q, 1e-9);
        }
        EXPECT_TRUE(found);
        const Jps best = model.calcJpsFlangeIk(target, q, 0);
        EXPECT_TRUE(best.isApprox(q, 1e-9)) << best.toString();
    }
    return tested;
}

} // namespace orvo::test
