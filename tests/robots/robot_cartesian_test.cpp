/*
 * These tests check gantry robots with three sliding axes, and with a fourth axis that turns about
 * the vertical, whose inverse kinematics is closed and gives one solution. Sample robots and
 * altered variants go through random round trips, then hand-worked targets pin down the offsets,
 * signs and refusals. A target whose orientation the axes cannot produce has no solution, whereas
 * one beyond the travel is still solved and is dropped only when a single solution is chosen.
 */
#include "robots/robot_cartesian.h"

#include <cmath>

#include <gtest/gtest.h>

#include "support/ik_round_trips.h"
#include "support/random.h"
#include "support/sample_robots.h"
#include "support/temporary_robot_library.h"

namespace orvo {
namespace {

// Half a turn about y points the flange's z axis straight down. Only the orientation of this pose
// is used.
const Pose kFlangeDown(OQuaternion::fromRpy(0, M_PI, 0));

TEST(RobotCartesian, SolvesRandomPosesOfTheSampleRobotsAndTheirMasteredFlippedMountedVariants)
{
    test::TemporaryRobotLibrary library;
    const struct
    {
        const char* type;
        const char* variant;
        int dof;
    } table[] = {{"demo_gantry3", "demo_variantgantry3", 3}, {"demo_gantry4", "demo_variantgantry4", 4}};
    for (const auto& row : table) {
        library.writeAlgo(row.variant,
                          test::withMasteringFlipsAndBase(test::TemporaryRobotLibrary::sampleAlgo(row.type), row.dof));
        for (const char* type : {row.type, row.variant}) {
            SCOPED_TRACE(type);
            const auto model = test::createRobot(type);
            // Seeding anew for each robot makes its draws independent of the robots tested before
            // it.
            test::Random random(4108);
            // The predicate skips nothing because these arms have no singular poses to avoid, so
            // all 500 draws must be tested.
            EXPECT_EQ(test::checkIkRoundTrips(*model, random, 500, [](const Jps&) { return false; }), 500);
        }
    }
}

TEST(RobotCartesian, SubtractsTheZeroPositionAndRefusesTurnedTargets)
{
    const std::vector<double> lower(3, -1.0);
    const std::vector<double> upper(3, 1.0);
    const RobotCartesian model("test_gantry", 0.5, 0.2, 1.0, lower, upper, Jps(3), "", 3);
    const Pose target(OVector3d(0.7, 0.5, 0.9), kFlangeDown.orientation());
    const std::vector<Jps> solutions = model.calcAllFlangeIkSolution(target, Jps(3));
    ASSERT_EQ(solutions.size(), 1u);
    // Each joint is the target coordinate less its zero position: 0.7 - 0.5, 0.5 - 0.2 and 0.9 -
    // 1.0.
    EXPECT_TRUE(solutions[0].isApprox(Jps{0.2, 0.3, -0.1}, 1e-15)) << solutions[0].toString();
    EXPECT_LE(test::poseError(model.calcFlangeFk(solutions[0]), target), 1e-15);
    // A yaw of 0.01 rad, about 0.6°, is already refused, since sliding axes cannot turn the
    // flange.
    const Pose turned(target.position(), OQuaternion::fromRpy(0, 0, 0.01) * target.orientation());
    EXPECT_TRUE(model.calcAllFlangeIkSolution(turned, Jps(3)).empty());
    EXPECT_EQ(model.calcJpsFlangeIk(turned, Jps(3), 0).count(), 0);
    // Beyond the travel slot 9 still answers; the revision drops it.
    const Pose far(OVector3d(1.7, 0.5, 0.9), kFlangeDown.orientation());
    // The first joint would be 1.7 - 0.5 = 1.2, past its upper limit of 1.0.
    EXPECT_EQ(model.calcAllFlangeIkSolution(far, Jps(3)).size(), 1u);
    EXPECT_EQ(model.calcJpsFlangeIk(far, Jps(3), 0).count(), 0);
    EXPECT_EQ(model.upperArmLength(), 1.0);
    EXPECT_EQ(model.getLinksType().size(), model.linkCount());
}

TEST(RobotCartesianFourColumnsFourAxis, TurnsJ4ByTheYawAndRefusesTilts)
{
    const auto model = test::createRobot("demo_gantry4");
    const double s3 = -1.0;
    const double m3 = 5.0 * M_PI / 180.0;
    // The flange is J4's frame: at zero joints it points up.
    EXPECT_NEAR(model->calcFlangeFk(Jps(4)).toAffineEigen()(2, 2), 1.0, 1e-15);
    for (double yaw : {0.0, 0.4, -M_PI, M_PI}) {
        SCOPED_TRACE(yaw);
        const Pose target(OVector3d(0.8, 0.9, 1.5), OQuaternion::fromRpy(0, 0, yaw));
        const std::vector<Jps> solutions = model->calcAllFlangeIkSolution(target, Jps(4));
        ASSERT_EQ(solutions.size(), 1u);
        // With s3 = -1 and m3 = 5°, a yaw of π needs -185°, which may be returned as 175°. The
        // remainder accepts either, as they differ by a whole turn.
        EXPECT_NEAR(std::remainder(solutions[0][3] - s3 * (yaw + m3), 2 * M_PI), 0.0, 1e-14);
        EXPECT_LE(test::poseError(model->calcFlangeFk(solutions[0]), target), 1e-14);
        EXPECT_EQ(model->calcJpsFlangeIk(target, Jps(4), 0).count(), 4);
        // Only x and y are tried: a turn about z would just be another yaw for J4. A tilt of 2e-7
        // rad must already be refused.
        for (const OVector3d& axis : {OVector3d(1, 0, 0), OVector3d(0, 1, 0)}) {
            const Pose tilted(target.position(), OQuaternion::fromAngleAxis(2e-7, axis) * target.orientation());
            EXPECT_TRUE(model->calcAllFlangeIkSolution(tilted, Jps(4)).empty());
        }
    }
    EXPECT_EQ(model->getLinksType().size(), model->linkCount());
}

} // namespace
} // namespace orvo
