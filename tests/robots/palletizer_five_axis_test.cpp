/*
 * Checks forward and inverse kinematics of a five-axis palletizer whose flange must point straight
 * down. J4 is not free: it follows from J2 and J3, so random joint values are levelled before
 * their flange pose is computed and handed to the inverse kinematics. The solutions must reproduce
 * that pose and include the original joints, for different couplings, axis flips and mastering
 * offsets. Further cases cover targets that are tilted, on the J1 axis or out of reach, and the
 * independence of copied models.
 */
#include <orvo/robot_palletizer.h>

#include <cmath>

#include <gtest/gtest.h>

#include "support/ik_round_trips.h"
#include "support/random.h"
#include "support/sample_robots.h"
#include "support/temporary_robot_library.h"

namespace orvo {
namespace {

// Half a turn about y points the flange z axis along -z and also reverses its x axis.
const Pose kFlangeDown(OQuaternion::fromRpy(0, M_PI, 0));

PalletizerFiveAxisKukaKr4702PaLike wideModel(CoupledType coupling = CoupledType::NoCoupling,
                                             const Jps& mastering = Jps(5), const std::string& flips = "")
{
    // Limits of two turns in total leave room for several values of the same joint angle, which is
    // why solutions are compared up to whole turns.
    const std::vector<double> lower(5, -2.0 * M_PI);
    const std::vector<double> upper(5, 2.0 * M_PI);
    return PalletizerFiveAxisKukaKr4702PaLike("test_pa", coupling, 1.1, 0.5, 1.2, 1.25, 0.29, 0.25, lower, upper,
                                              mastering, flips, RangeF(-1.9, 2.4), {}, OQuaternion());
}

/// The stretched arm and the J1 axis, where joint values cannot be recovered to 1e-9.
bool isIllConditioned(const RobotKinematics& model, const Jps& q)
{
    const Jps d = model.decoupleJps(q);
    // Recovers the model angle of J3 from its decoupled value by applying the axis sign and
    // removing the mastering offset. A cosine of this angle near zero means that the arm is
    // stretched.
    const double v3 = model.axisSign(2) * d[2] - model.mastering(2);
    // The base pose is taken out first, so that the x and y of J5 measure its distance from the J1
    // axis even for a mounted robot.
    const Pose j5 = model.basePoseInRobotFrame().inverse() * model.calcTransformOfJoints(q)[4];
    return std::abs(std::cos(v3)) < 1e-3 || std::hypot(j5.position().x(), j5.position().y()) < 1e-3;
}

/// J4 set from J2 and J3 so that the flange points down.
void levelWrist(const RobotKinematics& model, Jps& q)
{
    model.rectifyToCoupledIfNeeded(q, Jps());
}

TEST(PalletizerFiveAxisKukaKr4702PaLike, SolvesRandomLevelPosesOfTheSampleAndItsMasteredFlippedMountedVariant)
{
    test::TemporaryRobotLibrary library;
    // The variant has to be in the library before the loop creates a robot of that type.
    library.writeAlgo("kuka_variantkr4702pa",
                      test::withMasteringFlipsAndBase(test::TemporaryRobotLibrary::sampleAlgo("kuka_kr4702pa"), 5));
    for (const char* type : {"kuka_kr4702pa", "kuka_variantkr4702pa"}) {
        SCOPED_TRACE(type);
        const auto model = test::createRobot(type);
        test::Random random(4110);
        const int tested = test::checkIkRoundTrips(
            *model, random, 1500, [&](const Jps& q) { return isIllConditioned(*model, q); }, test::poseError,
            [&](Jps& q) { levelWrist(*model, q); });
        // Ill-conditioned draws are left out of the count, so this bound keeps the filter from
        // hollowing out the test: fewer than 100 of 1500 may drop out.
        EXPECT_GT(tested, 1400);
    }
}

TEST(PalletizerFiveAxisKukaKr4702PaLike, DependentJ4KeepsTheFlangeDownForEveryCoupling)
{
    test::Random random(4112);
    for (CoupledType coupling : {CoupledType::NoCoupling, CoupledType::J3Absolute, CoupledType::J4Absolute,
                                 CoupledType::J3J4Absolute, CoupledType::J3Relative, CoupledType::J4Relative}) {
        for (const char* flips : {"", "11111", "01010"}) {
            SCOPED_TRACE(std::to_string(int(coupling)) + " " + flips);
            const auto model = wideModel(coupling, Jps{0.1, -0.3, 0.5, 0.2, -0.4}, flips);
            for (int n = 0; n < 50; ++n) {
                Jps q(5);
                for (size_t i = 0; i < 5; ++i)
                    q[i] = random.uniform(-2.5, 2.5);
                SCOPED_TRACE(q.toString());
                levelWrist(model, q);
                const Pose flange = model.calcFlangeFk(q);
                // Entry (2, 2) is the z component of the flange z axis; -1 means straight down.
                // The random J4 drawn above does not matter, because levelWrist has replaced it.
                EXPECT_NEAR(flange.toAffineEigen()(2, 2), -1.0, 1e-14);
                // A second call finds J4 already consistent with J2 and J3 and reports that
                // nothing changed.
                EXPECT_FALSE(model.rectifyToCoupledIfNeeded(q, Jps()));
                // The IK of a level pose finds the joints again, whatever the coupling.
                bool found = false;
                for (const Jps& s : model.calcAllFlangeIkSolution(flange, q)) {
                    EXPECT_LE(test::poseError(model.calcFlangeFk(s), flange), 1e-9) << s.toString();
                    found = found || test::sameUpToWholeTurns(s, q, 1e-9);
                }
                EXPECT_TRUE(found);
            }
        }
    }
}

TEST(PalletizerFiveAxisKukaKr4702PaLike, SolutionsCancelThePitchOfJ2AndJ3)
{
    const auto model = wideModel();
    const Pose target(OVector3d(0.9, -0.6, 0.8), OQuaternion::fromRpy(0, 0, 0.6) * kFlangeDown.orientation());
    const std::vector<Jps> solutions = model.calcAllFlangeIkSolution(target, Jps(5));
    ASSERT_EQ(solutions.size(), 4u);
    for (const Jps& s : solutions) {
        SCOPED_TRACE(s.toString());
        // The pitches of J2, J3 and J4 must add up to zero, or to whole turns, which the remainder
        // removes.
        EXPECT_NEAR(std::remainder(s[3] + s[1] + s[2], 2 * M_PI), 0.0, 1e-12);
        // The target is turned by 0.6 about the vertical, and J1 and J5 share that turn: a J1 of
        // 0.2 needs a J5 of 0.4, give or take whole turns.
        EXPECT_NEAR(std::remainder(s[4] + s[0] - 0.6, 2 * M_PI), 0.0, 1e-12);
        EXPECT_LE(test::poseError(model.calcFlangeFk(s), target), 1e-9);
    }
    // Brackets the tilt tolerance: 5e-7 rad away from vertical is still solved, while 2e-6 rad
    // below gives no solution.
    const Pose small(target.position(), OQuaternion::fromAngleAxis(5e-7, OVector3d(0, 1, 0)) * target.orientation());
    EXPECT_EQ(model.calcAllFlangeIkSolution(small, Jps(5)).size(), 4u);
    const Pose tilted(target.position(), OQuaternion::fromAngleAxis(2e-6, OVector3d(0, 1, 0)) * target.orientation());
    EXPECT_TRUE(model.calcAllFlangeIkSolution(tilted, Jps(5)).empty());
    // On the J1 axis the target does not determine a direction for J1, and the result is empty.
    EXPECT_TRUE(model.calcAllFlangeIkSolution(Pose(OVector3d(0, 0, 1.5), kFlangeDown.orientation()), Jps(5)).empty());
    EXPECT_TRUE(model.calcAllFlangeIkSolution(Pose(OVector3d(4.5, 0, 1.0), kFlangeDown.orientation()), Jps(5)).empty());
}

TEST(PalletizerFiveAxisKukaKr4702PaLike, DescribesItsLinksAndCopiesIndependently)
{
    const auto made = test::createRobot("kuka_kr4702pa");
    const auto& original = dynamic_cast<const PalletizerFiveAxisKukaKr4702PaLike&>(*made);
    EXPECT_EQ(original.upperArmLength(), 1.2);
    EXPECT_EQ(original.jointPoseIndexes(), (std::array<uint8_t, 5>{0, 1, 2, 2, 3}));
    EXPECT_EQ(original.getLinksType().size(), original.linkCount());
    const Jps q{0.1, -1.2, 1.3, 0.2, 0.5};
    const std::vector<Pose> frames = original.calcTransformOfJoints(q);
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_LE(test::poseError(frames[4] * kFlangeDown, original.calcFlangeFk(q)), 1e-15);
    PalletizerFiveAxisKukaKr4702PaLike copy(original);
    // Changing a limit in the copy must not reach the original, so the two models may not share
    // their joints.
    copy.rJoints()[3].setSoftLimit(RangeF(-0.1, 0.1));
    EXPECT_NE(copy.joints()[3].softLimit, original.joints()[3].softLimit);
    EXPECT_EQ(copy.calcFlangeFk(q), original.calcFlangeFk(q));
    PalletizerFiveAxisKukaKr4702PaLike moved(std::move(copy));
    // The limit set on the copy, not the original one, has to travel with the move.
    EXPECT_EQ(moved.joints()[3].softLimit, RangeF(-0.1, 0.1));
    EXPECT_EQ(moved.lengths().p3, 1.25);
}

} // namespace
} // namespace orvo
