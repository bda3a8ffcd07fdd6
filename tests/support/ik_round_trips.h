#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orvo/robot_kinematics.h>

#include "robots/verified_solutions.h"
#include "support/joint_checks.h"
#include "support/sample_robots.h"

namespace orvo::test {

/// Round trips of @p count joint vectors drawn in the limits of @p model: every solution of
/// calcAllFlangeIkSolution(FK(q)) reproduces FK(q) to 1e-9, and, unless @p illConditioned says the draw
/// sits near a singularity (where neighbouring solutions merge), the solutions hold q up to whole turns
/// and calcJpsFlangeIk(FK(q), q, 0) returns q. Returns the number of well-conditioned draws.
template <typename Random>
int checkIkRoundTrips(const RobotKinematics& model, Random& random, int count,
                      const std::function<bool(const Jps&)>& illConditioned)
{
    int wellConditioned = 0;
    for (int n = 0; n < count; ++n) {
        const Jps q = drawJpsInLimits(model, random);
        if (q.count() != model.dof()) {
            ADD_FAILURE() << "no joint vector within the limits";
            return wellConditioned;
        }
        SCOPED_TRACE(q.toString());
        const Pose target = model.calcFlangeFk(q);
        const std::vector<Jps> solutions = model.calcAllFlangeIkSolution(target, q);
        bool found = false;
        for (const Jps& s : solutions) {
            EXPECT_LE(poseDistance(model.calcFlangeFk(s), target), 1e-9) << s.toString();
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
