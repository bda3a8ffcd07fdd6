/*
 * Checks forward and inverse kinematics of a four-axis palletizer whose J3 is measured against the
 * base, so J2 alone shifts the forearm in parallel and the flange keeps pointing down. Robots
 * created by type name cover the random round trips and a hand-worked pose, while wideModel()
 * builds arms with chosen lengths, mastering, flips and coupling for the special cases. The last
 * test sends the same joint values through a separate KDL chain and compares the result with
 * calcFlangeFk().
 */
#include "robots/robot_palletizer_kawasaki.h"

#include <cmath>

#include <gtest/gtest.h>

#include "support/chain_map.h"
#include "support/ik_round_trips.h"
#include "support/random.h"
#include "support/sample_robots.h"
#include "support/temporary_robot_library.h"

namespace orvo {
namespace {

/// Opens the chain description of the model to the tests.
struct KawasakiProbe : RobotPalletizer_KAWASAKI
{
    using RobotPalletizer_KAWASAKI::RobotPalletizer_KAWASAKI;
    using RobotKinematics::flangeInLastJoint;
    using RobotKinematics::setBasePoseInRobotFrame;
    using RobotPalletizer_KAWASAKI::calcJpsToQ;
    using RobotPalletizer_KAWASAKI::chainJoints;
};

// A half turn about y, which points the flange's z axis along the base's -z. A yaw multiplied from
// the left gives the orientations this arm can reach.
const Pose kFlangeDown(OQuaternion::fromRpy(0, M_PI, 0));

// With d2 = 1.25 and d4 = 1.45 the lengths equal those in the hand-worked pose of the sample
// below. The limits of a whole turn each way keep joint limits from deciding how many solutions a
// test sees.
KawasakiProbe wideModel(double d2, double d4, const Jps& mastering = Jps(4), const std::string& flips = "",
                        CoupledType coupling = CoupledType::NoCoupling)
{
    const std::vector<double> lower(4, -2.0 * M_PI);
    const std::vector<double> upper(4, 2.0 * M_PI);
    return KawasakiProbe("test_cp", coupling, 0.95, 0.3, d2, 0.2, d4, 0.26, 0.3, lower, upper, mastering, flips,
                         RangeF(-1.0, 2.0), {}, OQuaternion());
}

/// The stretched elbow (upper arm along the forearm) and the J1 axis, where joint values cannot be
/// recovered to 1e-9.
bool isIllConditioned(const RobotKinematics& model, const Jps& q)
{
    // J3 is an angle against the base, so the elbow's bend is the difference of the two model
    // angles. Both at 0 is upper arm up and forearm level, a right angle with cosine 1; a
    // difference of ±π/2 stretches or folds the arm and the cosine is 0.
    const double v2 = model.axisSign(1) * q[1] - model.mastering(1);
    const double forearm = model.axisSign(2) * q[2] - model.mastering(2);
    // The base pose is taken off first: J1's axis is x = y = 0 only in the robot's own base frame,
    // and the variant is mounted elsewhere.
    const Pose j4 = model.basePoseInRobotFrame().inverse() * model.calcTransformOfJoints(q)[4];
    return std::abs(std::cos(v2 - forearm)) < 1e-3 || std::hypot(j4.position().x(), j4.position().y()) < 1e-3;
}

TEST(RobotPalletizerKawasaki, SolvesRandomPosesOfTheSampleAndItsMasteredFlippedMountedVariant)
{
    test::TemporaryRobotLibrary library;
    library.writeAlgo("kawasaki_variantcp180l",
                      test::withMasteringFlipsAndBase(test::TemporaryRobotLibrary::sampleAlgo("kawasaki_cp180l"), 4));
    for (const char* type : {"kawasaki_cp180l", "kawasaki_variantcp180l"}) {
        SCOPED_TRACE(type);
        const auto model = test::createRobot(type);
        // Seeded inside the loop, so both robots start from the same random sequence.
        test::Random random(4109);
        const int tested = test::checkIkRoundTrips(*model, random, 1500, [&](const Jps& q) {
            return isIllConditioned(*model, q);
        });
        // At most 99 of the 1500 draws may be skipped, so a filter that grows too wide fails the
        // test.
        EXPECT_GT(tested, 1400);
    }
}

TEST(RobotPalletizerKawasaki, PassiveJointsKeepTheWristLevelForEveryMastering)
{
    const auto model = test::createRobot("kawasaki_cp180l");
    // Zero: upper arm up, forearm forward.
    EXPECT_LE(test::poseError(model->calcFlangeFk(Jps(4)),
                              Pose(OVector3d(0.3 + 1.45 + 0.26, 0, 0.95 + 1.25 + 0.2 - 0.3), kFlangeDown.orientation())),
              1e-12);
    // J3 is the forearm's angle against the base: moving J2 alone moves the forearm in parallel.
    const Pose a = model->calcFlangeFk(Jps{0.1, 0.0, 0.2, 0.3});
    const Pose b = model->calcFlangeFk(Jps{0.1, 0.4, 0.2, 0.3});
    const OVector3d shift = b.position() - a.position();
    // The elbow moves on a circle of radius 1.25 about J2 and the wrist copies that move. The
    // chord of a 0.4 rad turn is 2 · 1.25 · sin 0.2, about 0.497.
    EXPECT_NEAR(std::hypot(shift.x(), shift.y(), shift.z()), 2.0 * 1.25 * std::sin(0.2), 1e-12);
    EXPECT_LE(test::poseError(Pose(a.orientation()), Pose(b.orientation())), 1e-12);
    // Mastering J2 and J3 moves their zero but never tilts the flange.
    const KawasakiProbe mastered = wideModel(1.25, 1.45, Jps{0.1, 0.3, -0.2, 0.4}, "0110");
    test::Random random(4110);
    for (int n = 0; n < 100; ++n) {
        const Jps q{random.uniform(-3, 3), random.uniform(-3, 3), random.uniform(-3, 3), random.uniform(-3, 3)};
        // Element (2, 2) is the vertical part of the flange's z axis; -1 means straight down,
        // whatever the yaw.
        EXPECT_NEAR(mastered.calcFlangeFk(q).toAffineEigen()(2, 2), -1.0, 1e-14) << q.toString();
    }
    EXPECT_EQ(model->upperArmLength(), 1.25);
    EXPECT_EQ(model->linkCount(), 6u);
    EXPECT_EQ(model->getLinksType().size(), model->linkCount());
    EXPECT_EQ(model->calcTransformOfJoints(Jps(4)).size(), 5u);
}

TEST(RobotPalletizerKawasaki, TakesTheForearmLevelWithTheWristPointOnJ2)
{
    // Upper arm and forearm of equal length folded onto each other: any forearm angle reaches J2.
    const KawasakiProbe model = wideModel(1.2, 1.2, Jps{0.0, 0.2, -0.1, 0.0}, "0010");
    // With 1.2 up the arm and 1.2 back the two lengths cancel, which leaves only the fixed
    // offsets: x = 0.56 and z = 0.85. The yaw of 0.4 is left to J4.
    const Pose target(OVector3d(0.3 + 0.26, 0, 0.95 + 0.2 - 0.3), OQuaternion::fromRpy(0, 0, 0.4) * kFlangeDown.orientation());
    const std::vector<Jps> solutions = model.calcAllFlangeIkSolution(target, Jps(4));
    int folded = 0;
    for (const Jps& s : solutions) {
        SCOPED_TRACE(s.toString());
        EXPECT_LE(test::poseError(model.calcFlangeFk(s), target), 1e-9);
        // J1 facing the target: the forearm's model angle s3·q3 - m3 is 0.
        if (std::abs(s[0]) > 1e-12)
            continue;
        ++folded;
        // J3 is flipped and its mastering is -0.1, so a level forearm means q3 = 0.1.
        EXPECT_NEAR(-s[2] - (-0.1), 0.0, 1e-12);
    }
    // Both elbow branches are kept. A level forearm fixes the upper arm's direction too, so the
    // two are the same posture up to whole turns.
    EXPECT_EQ(folded, 2);
}

TEST(RobotPalletizerKawasaki, RefusesTiltedTargetsAndTargetsOnTheJ1AxisOrOutOfReach)
{
    const KawasakiProbe model = wideModel(1.25, 1.45);
    const Pose target(OVector3d(0.9, 0.4, 1.1), OQuaternion::fromRpy(0, 0, -0.7) * kFlangeDown.orientation());
    // Two J1 headings times two elbow branches. Facing the target, J2 and the wrist point are
    // about 0.49 apart, turned away about 1.57; both lie between 1.45 - 1.25 = 0.2 and 1.45 + 1.25
    // = 2.7.
    EXPECT_EQ(model.calcAllFlangeIkSolution(target, Jps(4)).size(), 4u);
    const OVector3d axis(0.6, 0.8, 0);
    // The axis is horizontal and of unit length, so this is pure tilt without yaw. The comparison
    // below is with the untilted target, because the arm itself cannot tilt.
    const Pose small(target.position(), OQuaternion::fromAngleAxis(5e-7, axis) * target.orientation());
    for (const Jps& s : model.calcAllFlangeIkSolution(small, Jps(4)))
        EXPECT_LE(test::poseError(model.calcFlangeFk(s), target), 1e-9) << s.toString();
    const Pose tilted(target.position(), OQuaternion::fromAngleAxis(2e-6, axis) * target.orientation());
    EXPECT_TRUE(model.calcAllFlangeIkSolution(tilted, Jps(4)).empty());
    // The first position leaves J1 without a heading. The second is 4.0 out, beyond the longest
    // reach of 0.3 + 1.25 + 1.45 + 0.26 = 3.26.
    for (const OVector3d& position : {OVector3d(0, 0, 1.2), OVector3d(4.0, 0.0, 1.0)})
        EXPECT_TRUE(model.calcAllFlangeIkSolution(Pose(position, kFlangeDown.orientation()), Jps(4)).empty());
}

TEST(RobotPalletizerKawasaki, ChainCoordinatesGiveTheFlangePose)
{
    test::Random random(4111);
    for (CoupledType coupling : {CoupledType::NoCoupling, CoupledType::J3Absolute, CoupledType::J3Relative}) {
        for (const char* flips : {"", "1111", "0110"}) {
            SCOPED_TRACE(std::to_string(int(coupling)) + " " + flips);
            KawasakiProbe model = wideModel(1.25, 1.45, Jps{0.1, -0.3, 0.5, 0.2}, flips, coupling);
            model.setBasePoseInRobotFrame(Pose(OVector3d(0.1, 0.2, -0.3), OQuaternion::fromRpy(0.1, -0.2, 0.3)));
            const kinematics::internal::JpsToQ map = model.calcJpsToQ();
            // Four driven joints plus two passive ones, which the map fills from the joint values.
            ASSERT_EQ(map.qSize, 6);
            const KDL::Chain chain =
                test::toKdlChain(model.chainJoints(), model.basePoseInRobotFrame(), model.flangeInLastJoint());
            for (int n = 0; n < 50; ++n) {
                const Jps j{random.uniform(-3, 3), random.uniform(-3, 3), random.uniform(-3, 3), random.uniform(-3, 3)};
                EXPECT_LE(test::poseError(test::kdlFk(chain, test::chainCoordinates(map, j)), model.calcFlangeFk(j)), 1e-12)
                    << j.toString();
            }
        }
    }
}

} // namespace
} // namespace orvo
