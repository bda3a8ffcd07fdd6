/*
 * Tests the error measure between two poses and the filter that refines candidate joint vectors
 * and drops those that miss the target.
 */
#include "robots/verified_solutions.h"

#include <cmath>

#include <gtest/gtest.h>

#include "support/sample_robots.h"

namespace orvo {
namespace {

TEST(PoseDistance, IsTheLargerOfPositionAndRotationErrorAndNaNForNaN)
{
    const Pose a(OVector3d(1, 2, 3), OQuaternion::fromAngleAxis(0.3, OVector3d(0, 0, 1)));
    EXPECT_NEAR(poseDistance(a, Pose(OVector3d(1, 2, 3.001), a.orientation())), 0.001, 1e-15);
    // cos(1e-10) rounds to 1 in double precision, so an angle taken from an arccosine would come
    // out as 0 here.
    EXPECT_NEAR(poseDistance(a, Pose(a.position(), OQuaternion::fromAngleAxis(0.3 + 1e-10, OVector3d(0, 0, 1)))), 1e-10,
                1e-16);
    // q and -q are one rotation.
    const OQuaternion& q = a.orientation();
    EXPECT_LE(poseDistance(a, Pose(a.position(), OQuaternion(-q.w(), -q.x(), -q.y(), -q.z()))), 1e-15);
    EXPECT_TRUE(std::isnan(poseDistance(a, Pose(OVector3d(NAN, 0, 0)))));
}

TEST(KeepVerifiedSolutions, RefinesNearMissesAndDropsWhatMisses)
{
    const auto model = test::createRobot("abb_irb120");
    const Jps q{0.3, -0.5, 0.4, 0.2, 0.9, -0.3};
    // The filter takes its target in the base frame, so the mounting pose is divided out of the
    // flange pose.
    const Pose flangeInBase = model->basePoseInRobotFrame().inverse() * model->calcFlangeFk(q);
    Jps nearMiss = q;
    nearMiss[1] += 1e-6;
    nearMiss[4] -= 2e-6;
    Jps farOff = q;
    farOff[0] += 0.5;
    Jps broken = q;
    broken[2] = NAN;
    std::vector<Jps> solutions{farOff, q, nearMiss, broken};
    keepVerifiedSolutions(*model, flangeInBase, solutions);
    ASSERT_EQ(solutions.size(), 2u);
    EXPECT_EQ(solutions[0], q);
    EXPECT_LE(poseDistance(model->calcFlangeFk(solutions[1]), model->calcFlangeFk(q)), 1e-9);
    // Close joint agreement shows that refinement stayed on the branch of q rather than reaching
    // the pose with other joint values.
    EXPECT_TRUE(solutions[1].isApprox(q, 1e-8)) << solutions[1].toString();
}

} // namespace
} // namespace orvo
