/*
 * Checks the palletizer model with one passive joint, JX, that keeps the wrist level: poses worked
 * out by hand, random round trips, the link and frame lists, the edges of the inverse solution,
 * and copying. Robots created by type name bring real lengths and couplings, and wideModel() gives
 * an arm with wide limits for the special cases. Solver results are checked by feeding them back
 * into calcFlangeFk(), which is itself compared with hand-worked poses and with an independent KDL
 * chain built from chainJoints() and calcJpsToQ().
 */
#include <orvo/robot_palletizer.h>

#include <cmath>

#include <gtest/gtest.h>

#include "support/chain_map.h"
#include "support/ik_round_trips.h"
#include "support/kdl_chain.h"
#include "support/random.h"
#include "support/sample_robots.h"
#include "support/temporary_robot_library.h"

namespace orvo {
namespace {

constexpr double kDeg = M_PI / 180.0;

/// Opens the chain description of the model to the tests.
struct PalletizerProbe : RobotPalletizer
{
    using RobotPalletizer::RobotPalletizer;
    using RobotKinematics::flangeInLastJoint;
    using RobotKinematics::setBasePoseInRobotFrame;
    using RobotPalletizer::calcJpsToQ;
    using RobotPalletizer::chainJoints;
};

// The flange's z axis points along the base's -z; the targets below put a yaw in front of it.
const Pose kFlangeDown(OQuaternion::fromRpy(0, M_PI, 0));

// An upper arm of 0.95 and a forearm of 1.0, nearly equal, so the arm can also reach points close
// to J2. Limits of ±2π keep joint limits out of the solution counts.
PalletizerProbe wideModel(CoupledType coupling = CoupledType::NoCoupling, const Jps& mastering = Jps(4),
                          const std::string& flips = "")
{
    const std::vector<double> lower(4, -2.0 * M_PI);
    const std::vector<double> upper(4, 2.0 * M_PI);
    return PalletizerProbe("test_palletizer", coupling, 0.75, 0.26, 0.95, 1.0, 0.22, 0.25, lower, upper, mastering,
                           flips, RangeF(-1.9, 2.4), {}, OQuaternion());
}

/// The J3 model angle's cosine and the J4 frame's distance from the J1 axis at @p q: small values are
/// the stretched arm and the J1 axis, where joint values cannot be recovered to 1e-9.
bool isIllConditioned(const RobotKinematics& model, const Jps& q)
{
    // Under a coupling the J3 value is not the angle between the two arms. It has to be decoupled
    // before sign and mastering are applied, or the filter would skip the wrong poses.
    const Jps d = model.decoupleJps(q);
    const double v3 = model.axisSign(2) * d[2] - model.mastering(2);
    // Removing the base pose puts J1's axis back at x = y = 0, which matters for the mounted
    // variants.
    const Pose j4 = model.basePoseInRobotFrame().inverse() * model.calcTransformOfJoints(q)[4];
    return std::abs(std::cos(v3)) < 1e-3 || std::hypot(j4.position().x(), j4.position().y()) < 1e-3;
}

TEST(RobotPalletizer, SolvesRandomPosesOfTheSampleRobotsAndTheirMasteredFlippedMountedVariants)
{
    test::TemporaryRobotLibrary library;
    for (const char* type : {"abb_irb460", "kuka_kr180r3200pa"}) {
        // Puts "variant" after the first underscore: "abb_irb460" becomes "abb_variantirb460". The
        // part before the underscore stays the same.
        const QString variant = QString(type).section('_', 0, 0) + "_variant" + QString(type).section('_', 1);
        library.writeAlgo(variant, test::withMasteringFlipsAndBase(test::TemporaryRobotLibrary::sampleAlgo(type), 4));
        for (const std::string& robot : {std::string(type), variant.toStdString()}) {
            SCOPED_TRACE(robot);
            const auto model = test::createRobot(robot);
            test::Random random(4106);
            const int tested = test::checkIkRoundTrips(*model, random, 1500, [&](const Jps& q) {
                return isIllConditioned(*model, q);
            });
            // At least 1401 of the 1500 draws have to get past the filter, so the round trips
            // cannot be skipped unnoticed.
            EXPECT_GT(tested, 1400);
        }
    }
}

TEST(RobotPalletizer, ForwardKinematicsOfTheSampleRobotsMatchesHandWorkedPoses)
{
    const auto abb = test::createRobot("abb_irb460");
    // Zero: upper arm up, forearm forward, flange pointing down.
    EXPECT_LE(test::poseError(abb->calcFlangeFk(Jps(4)), Pose(OVector3d(0.26 + 1.025 + 0.22, 0, 0.7425 + 0.945 - 0.2515),
                                                             kFlangeDown.orientation())),
              1e-12);
    // KUKA's home has the upper arm up; J1 and J4 are flipped, so their turns cancel in the flange.
    const auto kuka = test::createRobot("kuka_kr180r3200pa");
    // J2 at -90° is upright and J3 at 90° level. J1 is flipped, so its 90° turns the arm to -y:
    // the flange lies at y = -1.84 and z = 2.155.
    const Pose home = kuka->calcFlangeFk(Jps{90 * kDeg, -90 * kDeg, 90 * kDeg, 90 * kDeg});
    EXPECT_LE(test::poseError(home, Pose(OVector3d(0, -(0.35 + 1.2 + 0.29), 1.045 + 1.35 - 0.24),
                                         OQuaternion::fromRpy(0, 0, -M_PI) * kFlangeDown.orientation())),
              1e-12);
    EXPECT_EQ(abb->upperArmLength(), 0.945);
    EXPECT_EQ(abb->coupledType(), CoupledType::J3Absolute);
    EXPECT_EQ(abb->j3PassiveLinkageLinksCount(), 2);
}

TEST(RobotPalletizer, ListsOneLinkTypePerLinkAndTheJointFramesThroughJX)
{
    for (const char* type : {"abb_irb460", "kuka_kr180r3200pa"}) {
        SCOPED_TRACE(type);
        const auto model = test::createRobot(type);
        // Passive linkage links come on top of the six that the plain arm has. The frame list
        // below has one entry fewer, five plus the passive ones.
        EXPECT_EQ(model->linkCount(), 6u + size_t(model->passiveLinkCount()));
        EXPECT_EQ(model->getLinksType().size(), model->linkCount());
        EXPECT_EQ(model->jointPoseIndexes(), (std::array<uint8_t, 5>{0, 1, 2, 2, 3}));
        const Jps q{0.3, 0.2, 0.4, -0.5};
        const std::vector<Pose> frames = model->calcTransformOfJoints(q);
        ASSERT_EQ(frames.size(), 5u + size_t(model->passiveLinkCount()));
        // JX's frame keeps the base's pitch: its z axis is vertical.
        EXPECT_NEAR(frames[3].toAffineEigen()(2, 2), 1.0, 1e-15);
        // The flange shares the J4 frame's origin and differs by the half turn about y alone, so
        // the wrist offsets must already be contained in frame 4.
        EXPECT_LE(test::poseError(frames[4] * kFlangeDown, model->calcFlangeFk(q)), 1e-15);
    }
    // A J2 linkage of two links lists two link types, not three.
    const std::vector<double> limits(4, 1.0);
    // Lower and upper limits are both 1.0, which leaves no range to move in. That does no harm
    // here, as only counts and forward kinematics are read.
    const RobotPalletizer linked("test_linked", CoupledType::NoCoupling, 0.75, 0.26, 0.95, 1.0, 0.22, 0.25, limits,
                                 limits, Jps(4), "", RangeF(0, 0), {0, 0, 0.3, 0.2, 0, 0}, OQuaternion());
    EXPECT_EQ(linked.j2PassiveLinkageLinksCount(), 2);
    EXPECT_EQ(linked.getLinksType().size(), linked.linkCount());
    // The linkage adds three frames though it has two links, so the number of frames cannot be
    // derived from the number of links.
    EXPECT_EQ(linked.calcTransformOfJoints(Jps(4)).size(), 5u + 3u);
}

TEST(RobotPalletizer, RefusesTiltedTargetsAndTargetsOnTheJ1AxisOrOutOfReach)
{
    const PalletizerProbe model = wideModel();
    // Near enough to J1 that the arm reaches it also turned by a half turn: four solutions.
    const Pose target(OVector3d(0.5, -0.3, 0.9), OQuaternion::fromRpy(0, 0, 0.3) * kFlangeDown.orientation());
    // The target is 0.583 from the J1 axis and its wrist point 0.40 above J2. Less the offsets
    // 0.26 + 0.22, J2 is about 0.41 from the wrist point when facing it and 1.14 when turned away.
    // Both lie between 0.05 and 1.95, so each heading has two elbow branches.
    EXPECT_EQ(model.calcAllFlangeIkSolution(target, Jps(4)).size(), 4u);
    // Both axes are horizontal unit vectors, so the turns below tilt the flange without changing
    // its yaw.
    for (const OVector3d& axis : {OVector3d(1, 0, 0), OVector3d(0.6, -0.8, 0)}) {
        // Within 1e-6 rad the tilt is taken as rounding: solved, reproducing position and yaw.
        const Pose small(target.position(), OQuaternion::fromAngleAxis(5e-7, axis) * target.orientation());
        const std::vector<Jps> solutions = model.calcAllFlangeIkSolution(small, Jps(4));
        EXPECT_EQ(solutions.size(), 4u);
        for (const Jps& s : solutions)
            EXPECT_LE(test::poseError(model.calcFlangeFk(s), target), 1e-9) << s.toString();
        // Twice the tolerance has to be refused outright, by the full list and by the single best
        // solution, which then holds no joints.
        const Pose tilted(target.position(), OQuaternion::fromAngleAxis(2e-6, axis) * target.orientation());
        EXPECT_TRUE(model.calcAllFlangeIkSolution(tilted, Jps(4)).empty());
        EXPECT_EQ(model.calcJpsFlangeIk(tilted, Jps(4), 0).count(), 0);
    }
    // The second point is about 7e-7 from the J1 axis, where a heading would be mere rounding
    // noise. The third is 3.16 out, past the reach of 0.26 + 0.95 + 1.0 + 0.22 = 2.43.
    for (const OVector3d& position : {OVector3d(0, 0, 1.2), OVector3d(5e-7, -5e-7, 1.2), OVector3d(3.0, 1.0, 0.5)}) {
        const Pose unreachable(position, kFlangeDown.orientation());
        EXPECT_TRUE(model.calcAllFlangeIkSolution(unreachable, Jps(4)).empty());
    }
}

TEST(RobotPalletizer, SolvesEveryYawIncludingAHalfTurnEitherWay)
{
    const PalletizerProbe model = wideModel();
    // -π and π are the same orientation up to rounding, and -1e-9 lies just beside zero. None of
    // them may lose a solution or shift the pose.
    for (double yaw : {-M_PI, M_PI, -2.5, -1e-9, 0.0, 1.0}) {
        SCOPED_TRACE(yaw);
        const Pose target(OVector3d(0.5, -0.3, 0.9), OQuaternion::fromRpy(0, 0, yaw) * kFlangeDown.orientation());
        const std::vector<Jps> solutions = model.calcAllFlangeIkSolution(target, Jps(4));
        EXPECT_EQ(solutions.size(), 4u);
        for (const Jps& s : solutions)
            EXPECT_LE(test::poseError(model.calcFlangeFk(s), target), 1e-9) << s.toString();
    }
}

TEST(RobotPalletizer, KeepsBothJ3BranchesAtFullStretch)
{
    const PalletizerProbe model = wideModel();
    // J3 model angle -π/2 stretches the forearm along the upper arm: asin f and π - asin f are -π/2 and
    // 3π/2, one configuration a whole turn apart; both are kept.
    const Jps stretched{0.2, 0.3, -M_PI / 2, 0.1};
    // Here f is -1, the end of asin's range. Rounding may carry it slightly past, and the target
    // must still count as reachable.
    const Pose target = model.calcFlangeFk(stretched);
    const std::vector<Jps> solutions = model.calcAllFlangeIkSolution(target, Jps(4));
    // Stops the test before the first two entries are read from a shorter list.
    ASSERT_GE(solutions.size(), 2u);
    // The tolerance is wider than 1e-9 because near full stretch an elbow error of δ shortens the
    // reach by only about 0.24·δ². An error of 1e-8 rad is therefore lost in the rounding of the
    // pose.
    EXPECT_TRUE(test::sameUpToWholeTurns(solutions[0], stretched, 1e-7)) << solutions[0].toString();
    EXPECT_TRUE(test::sameUpToWholeTurns(solutions[1], stretched, 1e-7)) << solutions[1].toString();
    for (const Jps& s : solutions)
        EXPECT_LE(test::poseError(model.calcFlangeFk(s), target), 1e-9) << s.toString();
}

TEST(RobotPalletizer, ChainCoordinatesGiveTheFlangePoseForEveryCoupling)
{
    test::Random random(4107);
    for (CoupledType coupling : {CoupledType::NoCoupling, CoupledType::J3Absolute, CoupledType::J4Absolute,
                                 CoupledType::J3J4Absolute, CoupledType::J3Relative, CoupledType::J4Relative}) {
        for (const char* flips : {"", "1111", "0110"}) {
            SCOPED_TRACE(std::to_string(int(coupling)) + " " + flips);
            PalletizerProbe model = wideModel(coupling, Jps{0.1, -0.3, 0.5, 0.2}, flips);
            // Set before the chain is built, since the chain takes the base pose as a value. The
            // tilt and the offset show whether both ways apply it alike.
            model.setBasePoseInRobotFrame(Pose(OVector3d(0.1, 0.2, -0.3), OQuaternion::fromRpy(0.1, -0.2, 0.3)));
            const kinematics::internal::JpsToQ map = model.calcJpsToQ();
            // Four driven joints plus the passive JX. The sizes are asserted first because the
            // coordinates below are built from this map.
            ASSERT_EQ(map.qSize, 5);
            ASSERT_EQ(map.jpsSize, 4);
            const KDL::Chain chain =
                test::toKdlChain(model.chainJoints(), model.basePoseInRobotFrame(), model.flangeInLastJoint());
            for (int n = 0; n < 50; ++n) {
                const Jps j{random.uniform(-3, 3), random.uniform(-3, 3), random.uniform(-3, 3), random.uniform(-3, 3)};
                SCOPED_TRACE(j.toString());
                EXPECT_LE(test::poseError(test::kdlFk(chain, test::chainCoordinates(map, j)), model.calcFlangeFk(j)), 1e-12);
            }
        }
    }
}

TEST(RobotPalletizer, CopiesAreIndependent)
{
    const auto made = test::createRobot("abb_irb460");
    // The reference cast throws if the factory made another class, so the copy is known to start
    // from a RobotPalletizer.
    const RobotPalletizer& original = dynamic_cast<const RobotPalletizer&>(*made);
    RobotPalletizer copy(original);
    // A soft limit changed in the copy must not reach the original, which would happen if the two
    // shared their joints.
    copy.rJoints()[0].setSoftLimit(RangeF(-0.1, 0.1));
    EXPECT_NE(copy.joints()[0].softLimit, original.joints()[0].softLimit);
    const Jps q{0.3, 0.2, 0.4, -0.5};
    EXPECT_EQ(copy.calcFlangeFk(q), original.calcFlangeFk(q));
    RobotPalletizer moved(std::move(copy));
    EXPECT_EQ(moved.calcFlangeFk(q), original.calcFlangeFk(q));
    // The move has to carry over the changed limit, not the one from the robot's data. The
    // moved-from copy is not used again.
    EXPECT_EQ(moved.joints()[0].softLimit, RangeF(-0.1, 0.1));
    const AbstractRobotPalletizer& base = moved;
    // Read through the abstract base, p3 is the forearm length, the same 1.025 as in the
    // hand-worked pose.
    EXPECT_EQ(base.lengths().p3, 1.025);
}

} // namespace
} // namespace orvo
