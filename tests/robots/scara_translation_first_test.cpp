/*
 * Tests the inverse kinematics of a four-axis SCARA whose first joint is the lift. Random joint
 * vectors are turned into flange poses and solved back, on the sample and on a variant with other
 * mastering, axis signs and mounting. Fixed poses then pin the behaviour at the stroke ends, at
 * small tilts and at full stretch, and a last test covers the link list.
 */
#include "robots/scara_translation_first.h"

#include <cmath>

#include <gtest/gtest.h>

#include "support/ik_round_trips.h"
#include "support/random.h"
#include "support/sample_robots.h"
#include "support/temporary_robot_library.h"

namespace orvo {
namespace {

// A half turn about y points the flange z axis to -z; the tests use only the orientation.
const Pose kFlangeDown(OQuaternion::fromRpy(0, M_PI, 0));

/// The stretched or folded elbow, where joint values cannot be recovered to 1e-9.
bool isIllConditioned(const RobotKinematics& model, const Jps& q)
{
    // The model angle is sign * q - mastering, and its sine is near zero both at 0 (stretched) and
    // at a half turn (folded).
    return std::abs(std::sin(model.axisSign(2) * q[2] - model.mastering(2))) < 1e-3;
}

TEST(ScaraFourAxisTranslation1st, SolvesRandomPosesOfTheSampleAndItsMasteredFlippedMountedVariant)
{
    test::TemporaryRobotLibrary library;
    library.writeAlgo("demo_variantliftscara",
                      test::withMasteringFlipsAndBase(test::TemporaryRobotLibrary::sampleAlgo("demo_liftscara"), 4));
    for (const char* type : {"demo_liftscara", "demo_variantliftscara"}) {
        SCOPED_TRACE(type);
        const auto model = test::createRobot(type);
        test::Random random(4111);
        const int tested = test::checkIkRoundTrips(*model, random, 1500, [&](const Jps& q) {
            return isIllConditioned(*model, q);
        });
        // More than 1400 of the 1500 draws must be well-conditioned, so the filter cannot quietly
        // empty the test.
        EXPECT_GT(tested, 1400);
    }
}

TEST(ScaraFourAxisTranslation1st, LiftsTheArmWithJ1AndKeepsTheExactStrokeJustBeyondItsEnds)
{
    // J1 flipped and mastered by 0.015 m, range [-0.4, 0] m: the flange height is 0.2 - 0.015 - q1,
    // from 0.185 to 0.585 m.
    const auto model = test::createRobot("demo_liftscara");
    EXPECT_LE(test::poseError(model->calcFlangeFk(Jps(4)),
                              Pose(OVector3d(0.55, 0, 0.185), OQuaternion::fromRpy(0, 0, -10 * M_PI / 180) *
                                                                  kFlangeDown.orientation())),
              1e-12);
    const OQuaternion down = kFlangeDown.orientation();
    const auto solve = [&](double z) { return model->calcAllFlangeIkSolution(Pose(OVector3d(0.3, 0.25, z), down), Jps(4)); };
    // With q1 = 0.185 - z, the two heights give 5e-7 and -0.4 - 5e-7, each just outside [-0.4, 0].
    // The listing must return these values unclamped.
    for (const auto& [z, joint] : {std::pair{0.185 - 5e-7, 5e-7}, std::pair{0.585 + 5e-7, -0.4 - 5e-7}}) {
        const std::vector<Jps> solutions = solve(z);
        ASSERT_EQ(solutions.size(), 2u) << z;
        for (const Jps& s : solutions) {
            EXPECT_NEAR(s[0], joint, 1e-15);
            EXPECT_LE(test::poseError(model->calcFlangeFk(s), Pose(OVector3d(0.3, 0.25, z), down)), 1e-12) << s.toString();
        }
        // The single-result call applies the limits strictly: the same pose yields an empty joint
        // vector.
        EXPECT_EQ(model->calcJpsFlangeIk(Pose(OVector3d(0.3, 0.25, z), down), Jps(4), 0).count(), 0);
    }
    EXPECT_EQ(solve(0.4).size(), 2u);
    EXPECT_TRUE(solve(0.185 - 2e-6).empty());
    EXPECT_TRUE(solve(0.585 + 2e-6).empty());
    // A tilt beyond 1e-6 rad has no solution; one within it is solved as the level pose.
    const Pose level(OVector3d(0.3, 0.25, 0.4), OQuaternion::fromRpy(0, 0, -M_PI) * down);
    const Pose small(level.position(), OQuaternion::fromAngleAxis(5e-7, OVector3d(1, 0, 0)) * level.orientation());
    const std::vector<Jps> solutions = model->calcAllFlangeIkSolution(small, Jps(4));
    EXPECT_EQ(solutions.size(), 2u);
    // A tilt of 5e-7 rad alone would give a pose error near 7e-7, so the 1e-9 bound shows that the
    // solutions meet the level pose.
    for (const Jps& s : solutions)
        EXPECT_LE(test::poseError(model->calcFlangeFk(s), level), 1e-9) << s.toString();
    const Pose tilted(level.position(), OQuaternion::fromAngleAxis(2e-6, OVector3d(1, 0, 0)) * level.orientation());
    EXPECT_TRUE(model->calcAllFlangeIkSolution(tilted, Jps(4)).empty());
    // Full stretch gives one solution.
    EXPECT_EQ(model->calcAllFlangeIkSolution(Pose(OVector3d(0.0, 0.55, 0.4), down), Jps(4)).size(), 1u);
}

TEST(ScaraFourAxisTranslation1st, ListsOneLinkTypePerLink)
{
    const auto model = test::createRobot("demo_liftscara");
    EXPECT_EQ(model->linkCount(), 5u);
    using L = LinkType;
    // Four joints make five links: the fixed base comes first, and the link that J1 lifts counts
    // as Base too.
    EXPECT_EQ(model->getLinksType(), (std::vector<L>{L::Base, L::Base, L::UpperArm, L::Forearm, L::Wrist}));
    EXPECT_EQ(model->upperArmLength(), 0.3);
    EXPECT_EQ(model->calcTransformOfJoints(Jps(4)).size(), 4u);
}

} // namespace
} // namespace orvo
