#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <QJsonArray>
#include <QJsonObject>

#include <orvo/robot_kinematics.h>

#include <gtest/gtest.h>

#include "support/joint_checks.h"
#include "support/sample_robots.h"

namespace orvo::test {

/// Largest of the position distance [m] and the Frobenius distance of the rotation matrices; NaN when
/// either pose holds NaN, so that a tolerance check fails on it.
inline double poseError(const Pose& a, const Pose& b)
{
    const Eigen::Isometry3d x = a.toAffineEigen();
    const Eigen::Isometry3d y = b.toAffineEigen();
    const double position = (x.translation() - y.translation()).norm();
    const double rotation = (x.linear() - y.linear()).norm();
    return std::isnan(position) || std::isnan(rotation) ? NAN : std::max(position, rotation);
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

/// Round trips of @p draws joint vectors q drawn in the limits of @p model (changed by @p adjust when
/// given, and drawn again when that leaves the limits): every solution of calcAllFlangeIkSolution(FK(q))
/// reproduces FK(q) within 1e-9 by @p error, and, unless @p illConditioned says the draw sits near a
/// singularity (where neighbouring solutions merge), the solutions hold q up to whole turns (1e-9) and
/// calcJpsFlangeIk(FK(q), q, 0) returns q. Returns the number of well-conditioned draws.
template <typename Random>
int checkIkRoundTrips(const RobotKinematics& model, Random& random, int draws,
                      const std::function<bool(const Jps&)>& illConditioned,
                      double (*error)(const Pose&, const Pose&) = poseError,
                      const std::function<void(Jps&)>& adjust = nullptr)
{
    int wellConditioned = 0;
    // An adjusted draw outside the limits is drawn again, a bounded number of times.
    for (int n = 0, attempts = 0; n < draws && attempts < 100 * draws; ++attempts) {
        Jps q = drawJpsInLimits(model, random);
        if (q.count() != model.dof()) {
            ADD_FAILURE() << "no joint vector within the limits";
            return wellConditioned;
        }
        if (adjust) {
            adjust(q);
            if (!model.isJpsInLimits(q))
                continue;
        }
        ++n;
        SCOPED_TRACE(q.toString());
        const Pose target = model.calcFlangeFk(q);
        const std::vector<Jps> solutions = model.calcAllFlangeIkSolution(target, q);
        bool found = false;
        for (const Jps& s : solutions) {
            EXPECT_LE(error(model.calcFlangeFk(s), target), 1e-9) << s.toString();
            found = found || sameUpToWholeTurns(s, q, 1e-9);
        }
        if (illConditioned(q))
            continue;
        ++wellConditioned;
        EXPECT_TRUE(found);
        const Jps best = model.calcJpsFlangeIk(target, q, 0);
        EXPECT_TRUE(best.isApprox(q, 1e-9)) << best.toString();
    }
    return wellConditioned;
}

} // namespace orvo::test
