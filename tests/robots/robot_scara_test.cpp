/*
 * Checks that joint solutions of three-axis and four-axis SCARA arms lead back to the flange pose
 * they were computed for. The tests take an arm by its sample name or build one with chosen
 * lengths, limits, mastering and flips, ask it for the solutions of a target, and run these
 * through the forward kinematics to compare. Joint values and model values differ: the model value
 * is the axis sign times the joint value, minus the mastering. The directly built arms have round
 * numbers, so heights, reach and tolerances at the edges can be worked out by hand.
 */
#include "robots/robot_scara.h"

#include <cmath>

#include <gtest/gtest.h>

#include "support/ik_round_trips.h"
#include "support/random.h"
#include "support/sample_robots.h"
#include "support/temporary_robot_library.h"

namespace orvo {
namespace {

// A half turn about Y points the flange's Z axis down and its X axis to -X. Yawed targets multiply
// the yaw on the left, so it turns about the vertical axis.
const Pose kFlangeDown(OQuaternion::fromRpy(0, M_PI, 0));

/// J3 flipped and mastered by 0.02 m, range [-0.15, 0] m: the flange height is 0.25 - 0.02 - q3.
RobotScara4 flippedScara(double l1 = 0.4, double l2 = 0.25)
{
    // With the default lengths the reach runs from 0.4 - 0.25 = 0.15 m to 0.65 m, and J3's range
    // gives heights from 0.23 to 0.38 m. The targets below are placed against these bounds, so
    // changing a number here moves them.
    return RobotScara4("test_scara", 0.2, 0.05, 0.25, l1, l2, {-2.5, -2.6, -0.15, -7.0}, {2.5, 2.6, 0.0, 7.0},
                       Jps{0.1, -0.2, 0.02, 0.3}, "0010", OQuaternion());
}

/// The stretched or folded elbow, where joint values cannot be recovered to 1e-9.
bool isIllConditioned(const RobotKinematics& model, const Jps& q)
{
    // The sine is taken of the model angle because mastering moves the stretched pose away from
    // joint zero: with -0.2 it lies at q = -0.2. An angle recovered from a cosine near ±1 is poor:
    // an error of 1e-16 there shifts it by about 1.4e-8.
    return std::abs(std::sin(model.axisSign(1) * q[1] - model.mastering(1))) < 1e-3;
}

double yawOfFlange(const Pose& flange)
{
    // This is the heading of the X axis, in -π to π. A flange pointing down by kFlangeDown would
    // read half a turn off, so the caller passes a joint frame.
    const Eigen::Isometry3d t = flange.toAffineEigen();
    return std::atan2(t(1, 0), t(0, 0));
}

TEST(RobotScara, SolvesRandomPosesOfTheSampleRobotsAndTheirMasteredFlippedMountedVariants)
{
    test::TemporaryRobotLibrary library;
    const struct
    {
        const char* type;
        const char* variant;
        int dof;
    } table[] = {{"abb_irb910sc", "abb_variantirb910sc", 4}, {"demo_scara3", "demo_variantscara3", 3}};
    for (const auto& row : table) {
        // The variant must be written before the inner loop creates it by name.
        library.writeAlgo(row.variant,
                          test::withMasteringFlipsAndBase(test::TemporaryRobotLibrary::sampleAlgo(row.type), row.dof));
        for (const char* type : {row.type, row.variant}) {
            SCOPED_TRACE(type);
            const auto model = test::createRobot(type);
            // Each model starts from the same seed, so a failure does not depend on the models
            // tested before it.
            test::Random random(4108);
            // The three-axis arm cannot choose its flange's turn: its solutions reproduce the position.
            const int tested = test::checkIkRoundTrips(
                *model, random, 1500, [&](const Jps& q) { return isIllConditioned(*model, q); },
                row.dof == 3 ? test::positionError : test::poseError);
            // Bounds the poses skipped as ill-conditioned, so the check cannot pass by skipping
            // nearly everything.
            EXPECT_GT(tested, 1400);
        }
    }
}

TEST(RobotScara, ThreeAxisArmIgnoresTheOrientationAndTurnsTheFlangeByJ1PlusJ2)
{
    const auto model = test::createRobot("demo_scara3");
    const Pose a(OVector3d(0.3, 0.35, 0.2), kFlangeDown.orientation());
    const Pose b(a.position(), OQuaternion::fromRpy(0.3, -0.4, 1.0));
    const std::vector<Jps> solutions = model->calcAllFlangeIkSolution(a, Jps(3));
    ASSERT_EQ(solutions.size(), 2u);
    // The comparison is exact: an orientation that entered the calculation at all could show up as
    // rounding.
    EXPECT_EQ(solutions, model->calcAllFlangeIkSolution(b, Jps(3)));
    for (const Jps& s : solutions) {
        const Pose flange = model->calcFlangeFk(s);
        EXPECT_LE(test::positionError(flange, a), 1e-12) << s.toString();
        const double v1 = s[0] - model->mastering(0);
        const double v2 = -s[1] - model->mastering(1);
        const double yaw = yawOfFlange(model->calcTransformOfJoints(s)[2]);
        // The sum v1 + v2 can leave the range of atan2, so the difference is compared modulo a
        // whole turn.
        EXPECT_NEAR(std::remainder(yaw - v1 - v2, 2 * M_PI), 0.0, 1e-12) << s.toString();
    }
    EXPECT_EQ(model->linkCount(), 4u);
    EXPECT_EQ(model->getLinksType().size(), model->linkCount());
    EXPECT_EQ(model->upperArmLength(), 0.35);
}

TEST(RobotScara, TestsTheHeightAsTheJointValueOfAFlippedMasteredJ3)
{
    const RobotScara4 model = flippedScara();
    const OQuaternion down = kFlangeDown.orientation();
    const auto solve = [&](double z) { return model.calcAllFlangeIkSolution(Pose(OVector3d(0.45, 0.2, z), down), Jps(4)); };
    // Reachable heights of the joint's range are solved, though the model value z - zTool is not in it.
    for (double z : {0.35, 0.23, 0.38}) {
        // For z = 0.35 the model value is 0.35 - 0.25 = 0.10, and -q3 - 0.02 = 0.10 gives q3 =
        // -0.12, inside [-0.15, 0]. The two solutions are the two elbow sides.
        const std::vector<Jps> solutions = solve(z);
        ASSERT_EQ(solutions.size(), 2u) << z;
        for (const Jps& s : solutions)
            EXPECT_LE(test::poseError(model.calcFlangeFk(s), Pose(OVector3d(0.45, 0.2, z), down)), 1e-12) << s.toString();
    }
    // Up to 1e-6 m beyond either end the raw solutions keep the exact stroke, which reproduces the
    // target, and the limit filter drops them; beyond that there is none.
    for (const auto& [z, joint] : {std::pair{0.23 - 5e-7, 5e-7}, std::pair{0.38 + 5e-7, -0.15 - 5e-7}}) {
        const std::vector<Jps> solutions = solve(z);
        ASSERT_EQ(solutions.size(), 2u) << z;
        for (const Jps& s : solutions) {
            // A stroke clamped to the limit would be 5e-7 off and fail here.
            EXPECT_NEAR(s[2], joint, 1e-15);
            EXPECT_LE(test::poseError(model.calcFlangeFk(s), Pose(OVector3d(0.45, 0.2, z), down)), 1e-12) << s.toString();
        }
        EXPECT_EQ(model.calcJpsFlangeIk(Pose(OVector3d(0.45, 0.2, z), down), Jps(4), 0).count(), 0);
    }
    EXPECT_TRUE(solve(0.23 - 2e-6).empty());
    EXPECT_TRUE(solve(0.38 + 2e-6).empty());
}

TEST(RobotScara, FourAxisArmRefusesTiltsAndSolvesEveryYaw)
{
    const RobotScara4 model = flippedScara();
    for (double yaw : {-M_PI, M_PI, -M_PI / 2, 0.0, 2.0}) {
        const Pose target(OVector3d(0.2, -0.45, 0.3), OQuaternion::fromRpy(0, 0, yaw) * kFlangeDown.orientation());
        const std::vector<Jps> solutions = model.calcAllFlangeIkSolution(target, Jps(4));
        ASSERT_EQ(solutions.size(), 2u) << yaw;
        for (const Jps& s : solutions)
            EXPECT_LE(test::poseError(model.calcFlangeFk(s), target), 1e-9) << yaw << " " << s.toString();
        const OVector3d axis(0.8, 0.6, 0);
        const Pose small(target.position(), OQuaternion::fromAngleAxis(5e-7, axis) * target.orientation());
        // The solutions are compared with the upright target, not with the tilted one: the arm
        // holds its flange vertical, so the 5e-7 rad tilt is dropped rather than reproduced.
        for (const Jps& s : model.calcAllFlangeIkSolution(small, Jps(4)))
            EXPECT_LE(test::poseError(model.calcFlangeFk(s), target), 1e-9) << yaw << " " << s.toString();
        EXPECT_EQ(model.calcAllFlangeIkSolution(small, Jps(4)).size(), 2u);
        // At 2e-6 rad the tilt is past what the solver ignores, and the target is refused instead
        // of being answered with an upright flange.
        const Pose tilted(target.position(), OQuaternion::fromAngleAxis(2e-6, axis) * target.orientation());
        EXPECT_TRUE(model.calcAllFlangeIkSolution(tilted, Jps(4)).empty()) << yaw;
    }
}

TEST(RobotScara, HandlesStretchedFoldedAndUnreachableArms)
{
    const RobotScara4 model = flippedScara();
    const OQuaternion down = kFlangeDown.orientation();
    // Full stretch: one solution.
    const Pose stretched(OVector3d(0.65 * std::cos(0.4), 0.65 * std::sin(0.4), 0.3), down);
    const std::vector<Jps> one = model.calcAllFlangeIkSolution(stretched, Jps(4));
    // The two elbow sides meet at J2's model angle 0 and must not be listed twice.
    ASSERT_EQ(one.size(), 1u);
    EXPECT_LE(test::poseError(model.calcFlangeFk(one[0]), stretched), 1e-9);
    // Beyond the reach, too near J1 for unequal links, and on the J1 axis: none.
    for (const OVector3d& p : {OVector3d(0.7, 0.0, 0.3), OVector3d(0.1, 0.0, 0.3), OVector3d(0.0, 0.0, 0.3),
                               OVector3d(NAN, 0.2, 0.3), OVector3d(0.4, 0.2, NAN)})
        EXPECT_TRUE(model.calcAllFlangeIkSolution(Pose(p, down), Jps(4)).empty());
    // Equal links and the target on the J1 axis: J1's model angle is taken as 0.
    const RobotScara4 equal = flippedScara(0.3, 0.3);
    const Pose onAxis(OVector3d(0.0, 0.0, 0.3), down);
    const std::vector<Jps> folded = equal.calcAllFlangeIkSolution(onAxis, Jps(4));
    // Folding back needs a model angle of π at J2, which mastering turns into π - 0.2 = 2.94 rad.
    // That is beyond J2's limit of 2.6, so this list must not be filtered by the limits.
    ASSERT_FALSE(folded.empty());
    for (const Jps& s : folded) {
        // J1's mastering is 0.1, so the model angle 0 appears as the joint value 0.1.
        EXPECT_NEAR(s[0] - 0.1, 0.0, 1e-15) << s.toString();
        EXPECT_LE(test::poseError(equal.calcFlangeFk(s), onAxis), 1e-9) << s.toString();
    }
    // Second link longer than the first, the target where L1 + L2·cos J2 = 0.
    const RobotScara4 longer = flippedScara(0.25, 0.35);
    // Here cos J2 = -0.25 / 0.35 and r = √0.06 ≈ 0.245 m, inside the reach of 0.1 to 0.6 m. A
    // formula that divides by L1 + L2·cos J2 would break down at this radius.
    const double r = std::sqrt(0.35 * 0.35 - 0.25 * 0.25);
    const Pose circle(OVector3d(r * std::cos(1.0), r * std::sin(1.0), 0.3), down);
    const std::vector<Jps> two = longer.calcAllFlangeIkSolution(circle, Jps(4));
    ASSERT_EQ(two.size(), 2u);
    for (const Jps& s : two)
        EXPECT_LE(test::poseError(longer.calcFlangeFk(s), circle), 1e-9) << s.toString();
}

TEST(RobotScara, FourAxisArmTakesJ4FromIndexThreeAndListsThreeFrames)
{
    // A mastering list longer than the joints: J4 reads index 3, not the last value.
    const RobotScara4 model("test_scara", 0.2, 0.05, 0.25, 0.4, 0.25, {-2.5, -2.6, -0.15, -7.0, -1.0},
                            {2.5, 2.6, 0.0, 7.0, 1.0}, Jps{0.0, 0.0, 0.0, 0.3, 0.9}, "", OQuaternion());
    EXPECT_EQ(model.joints()[3].limit, RangeF(-7.0, 7.0));
    // The mastering enters the joint's origin with a minus sign; reading the last list value would
    // give -0.9.
    EXPECT_NEAR(model.joints()[3].origin.orientation().toRpy().z(), -0.3, 1e-15);
    const Pose target(OVector3d(0.3, 0.3, 0.2), OQuaternion::fromRpy(0, 0, 0.5) * kFlangeDown.orientation());
    for (const Jps& s : model.calcAllFlangeIkSolution(target, Jps(4)))
        EXPECT_LE(test::poseError(model.calcFlangeFk(s), target), 1e-9) << s.toString();
    // J4's value equals its mastering, so its model angle is 0.3 - 0.3 = 0 and it adds no turn
    // between the third frame and the flange.
    const Jps q{0.1, 0.2, -0.05, 0.3};
    const std::vector<Pose> frames = model.calcTransformOfJoints(q);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_LE(test::poseError(frames[2] * kFlangeDown, model.calcFlangeFk(q)), 1e-15);
    EXPECT_EQ(model.linkCount(), 4u);
    EXPECT_EQ(model.getLinksType().size(), model.linkCount());
}

} // namespace
} // namespace orvo
