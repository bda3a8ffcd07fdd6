/*
 * Checks the state a kinematics object derives from its constructor arguments, using a six-joint
 * arm as the concrete model. Flip text, mastering joints, passive linkage lengths and coupling
 * type go in, and the tests read back flags, link poses and coupling predicates. They also require
 * copies to share no state with their source. The last test ties the linear description from
 * calcJpsToQ to decoupleJps, so a change to the coupling or flip rules has to be made in both.
 */
#include <orvo/robot_kinematics.h>

#include <gtest/gtest.h>

#include "kinematics/jps_to_q.h"
#include "support/six_axis_arm.h"

namespace orvo {
namespace {

using test::SixAxisArm;

// The defaults below are compared exactly, and multiplying by 4 does not round, so the class has
// to use a pi with this same double value.
constexpr double kPi = 3.141592653589793;

TEST(RobotKinematics, ConstructorDefaults)
{
    const SixAxisArm arm;
    EXPECT_EQ(arm.maxTcpVel, 4.0);
    EXPECT_EQ(arm.maxTcpAcc, 4.0);
    EXPECT_EQ(arm.maxJointVel, 4.0 * kPi);
    EXPECT_EQ(arm.maxJointAcc, 4.0 * kPi);
    EXPECT_EQ(arm.dof(), 6);
    EXPECT_EQ(arm.joints().size(), 6u);
    EXPECT_EQ(arm.robotType(), "test_six_axis_arm");
    EXPECT_EQ(arm.basePoseInRobotFrame(), Pose());
    EXPECT_EQ(arm.algoType(), RobotKinematics::AlgoType::SphericalWrist);
    EXPECT_TRUE(arm.isSphericalWrist());
    EXPECT_FALSE(arm.isUrLike());
    EXPECT_EQ(arm.nonConfigurableJointIndex(), -1);
    EXPECT_EQ(arm.j2PassiveLinkageLinksCount(), 0);
    EXPECT_EQ(arm.j3PassiveLinkageLinksCount(), 0);
    EXPECT_EQ(arm.passiveLinkCount(), 0);
    EXPECT_EQ(arm.j3PassiveLink().limit, RangeF(0.0, 0.0));
    EXPECT_EQ(RobotKinematics::kJointLocationTypeCount, 5u);
}

TEST(RobotKinematics, AxisFlipText)
{
    // Each character belongs to the joint at its position: '1' sets the flag, and another
    // character leaves it 0 but still takes up its place. So "x1" flips J2 and not J1. Joints past
    // the end of a short text stay unflipped, and the result has one flag per joint whatever the
    // length of the text.
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> cases = {
        {"", {0, 0, 0, 0, 0, 0}},
        {"0101", {0, 1, 0, 1, 0, 0}},
        {"x1", {0, 1, 0, 0, 0, 0}},
        {"111111", {1, 1, 1, 1, 1, 1}},
        // Characters beyond the joint count have no joint to flip.
        {"0000011111111", {0, 0, 0, 0, 0, 1}},
    };
    for (const auto& [text, flags] : cases) {
        SCOPED_TRACE(text);
        const SixAxisArm arm(CoupledType::NoCoupling, text);
        EXPECT_EQ(arm.axisFlip(), flags);
    }
}

TEST(RobotKinematics, PassiveLinkagesFromDhPassive)
{
    struct Case
    {
        std::vector<double> dhPassive;
        int j3Count;
        int j2Count;
    };
    // The first two values describe the J3 linkage, which has two links once it is present. The
    // third and fourth describe the J2 linkage, also two links, and a non-zero fifth value adds a
    // third. Presence is decided with a tiny threshold: 1e-17 counts as zero, while 1e-15 already
    // creates a linkage.
    const std::vector<Case> cases = {
        {{}, 0, 0},
        {{0.1, 0.2, 0, 0, 0, 0}, 2, 0},
        {{0, 0, 0.3, 0.4, 0, 0}, 0, 2},
        {{0, 0, 0.3, 0.4, 0.5, 0}, 0, 3},
        {{1e-17, 0, 0, 0, 0, 0}, 0, 0},
        {{1e-15, 0, 0, 0, 0, 0}, 2, 0},
        // Shorter than the linkage reads: the missing values are 0.
        {{0.1}, 2, 0},
        {{0, 0, 0.3}, 0, 2},
        {{0, 0, 0.3, 0.4, 0.5}, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dhPassive of " << c.dhPassive.size() << " values");
        // No flips and zero mastering, so that differences between the cases come from the linkage
        // values alone.
        const SixAxisArm arm(CoupledType::NoCoupling, "", Jps(6, 0.0), c.dhPassive);
        EXPECT_EQ(arm.j3PassiveLinkageLinksCount(), c.j3Count);
        EXPECT_EQ(arm.j2PassiveLinkageLinksCount(), c.j2Count);
        EXPECT_EQ(arm.hasJ3PassiveLinkage(), c.j3Count > 0);
        EXPECT_EQ(arm.hasJ2PassiveLinkage(), c.j2Count > 0);
        EXPECT_EQ(arm.passiveLinkCount(), c.j2Count + c.j3Count);
    }

    const Jps mastering{0, 0.2, -0.3, 0, 0, 0};
    // The first length enters the origin as negative x and the second as z. Mastering leaves this
    // origin unrotated, although J2 has an offset of 0.2. With the flip flag on J2, the link turns
    // about negative y.
    const SixAxisArm j3(CoupledType::NoCoupling, "01", mastering, {0.1, 0.2, 0, 0, 0, 0});
    EXPECT_EQ(j3.j3PassiveLink().origin, Pose(OVector3d(-0.1, 0, 0.2)));
    EXPECT_EQ(j3.j3PassiveLink().axis, OVector3d(0, -1, 0));
    EXPECT_EQ(j3.j3PassiveLink().limit, RangeF(-kPi, kPi));
    EXPECT_EQ(j3.j3PassiveLink().softLimit, RangeF(-kPi, kPi));

    // Link A sits at the third and fourth lengths and link B at the fifth and sixth, with x
    // negated for A but not for B. Each is pitched by the negated mastering value of its joint:
    // 0.2 on J2 gives -0.2 for A, and -0.3 on J3 gives 0.3 for B. The flag is on J3 alone, so A
    // keeps positive y while B turns about negative y.
    const SixAxisArm j2(CoupledType::NoCoupling, "001", mastering, {0, 0, 0.3, 0.4, 0.5, 0.6});
    EXPECT_EQ(j2.j2PassiveLinkA().origin, Pose(OVector3d(-0.3, 0, 0.4), OQuaternion::fromRpy(0, -0.2, 0)));
    EXPECT_EQ(j2.j2PassiveLinkA().axis, OVector3d(0, 1, 0));
    EXPECT_EQ(j2.j2PassiveLinkB().origin, Pose(OVector3d(0.5, 0, 0.6), OQuaternion::fromRpy(0, 0.3, 0)));
    EXPECT_EQ(j2.j2PassiveLinkB().axis, OVector3d(0, -1, 0));
    EXPECT_EQ(j2.j2PassiveLinkB().limit, RangeF(-kPi, kPi));
}

TEST(RobotKinematics, CopiesAreIndependent)
{
    // Each argument differs from its default, so a member forgotten by the copy constructor shows
    // up as a mismatch instead of matching by chance.
    SixAxisArm source(CoupledType::J3Absolute, "01", Jps{0.1, 0.2, 0.3, 0.4, 0.5, 0.6}, {0.1, 0.2, 0.3, 0.4, 0.5, 0.6});
    source.maxTcpVel = 1.5;
    source.maxJointAcc = 2.5;
    source.setBasePoseInRobotFrame(Pose(OVector3d(1, 2, 3)));
    SixAxisArm copy(source);
    EXPECT_EQ(copy.maxTcpVel, 1.5);
    EXPECT_EQ(copy.maxJointAcc, 2.5);
    EXPECT_EQ(copy.basePoseInRobotFrame(), source.basePoseInRobotFrame());
    EXPECT_EQ(copy.masteringJoints(), source.masteringJoints());
    EXPECT_EQ(copy.axisFlip(), source.axisFlip());
    EXPECT_EQ(copy.coupledType(), source.coupledType());
    EXPECT_EQ(copy.j3PassiveLink().origin, source.j3PassiveLink().origin);
    EXPECT_EQ(copy.j2PassiveLinkageLinksCount(), 3);
    const Jps q{0.1, -0.4, 0.7, 0.2, -0.3, 0.5};
    EXPECT_EQ(copy.calcFlangeFk(q), source.calcFlangeFk(q));

    // Changes go through the copy's mutable joints. If the joints were shared, the source's first
    // soft limit would shrink from two turns either way to ±1.
    copy.rJoints()[0].setSoftLimit(RangeF(-1.0, 1.0));
    copy.maxTcpVel = 9.0;
    EXPECT_EQ(source.joints()[0].softLimit, RangeF(-2 * kPi, 2 * kPi));
    EXPECT_EQ(source.maxTcpVel, 1.5);
}

TEST(RobotKinematics, CouplingPredicates)
{
    struct Case
    {
        CoupledType type;
        bool j2, j3, j5;
        std::vector<uint32_t> dynamicJoints;
    };
    // The predicates name the joint before the one in the type: the J3 types report J2 as coupled,
    // J4 reports J3, and J5 reports J5 itself. The index lists count from zero, so {1, 2, 4} means
    // J2, J3 and J5. The combined J3J4 type sets two predicates but adds no index beyond those of
    // J4 alone. The raw value 8 behaves as uncoupled.
    const std::vector<Case> cases = {
        {CoupledType::NoCoupling, false, false, false, {}},
        {CoupledType::J3Absolute, true, false, false, {1, 2}},
        {CoupledType::J4Absolute, false, true, false, {1, 2, 3}},
        {CoupledType::J5Absolute, false, false, true, {1, 2, 4}},
        {CoupledType::J3J4Absolute, true, true, false, {1, 2, 3}},
        {CoupledType::J3Relative, true, false, false, {1, 2}},
        {CoupledType::J4Relative, false, true, false, {1, 2, 3}},
        {CoupledType::J5Relative, false, false, true, {1, 2, 4}},
        {CoupledType(8), false, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        const SixAxisArm arm(c.type);
        EXPECT_EQ(arm.isJ2Coupled(), c.j2);
        EXPECT_EQ(arm.isJ3Coupled(), c.j3);
        EXPECT_EQ(arm.isJ5Coupled(), c.j5);
        EXPECT_EQ(arm.getDynamicRangeJointIndices(), c.dynamicJoints);
    }
}

TEST(RobotKinematics, JpsToQTermsMatchDecoupling)
{
    const std::vector<std::string> flipTexts = {"", "01", "011", "0111", "011110", "111111"};
    const Jps q{0.3, -0.7, 1.1, 0.4, -0.9, 0.2};
    // Runs through the raw coupling values, including 8, so that the map and decoupleJps must also
    // agree on a value that couples nothing.
    for (int kind = 0; kind <= 8; ++kind) {
        for (const std::string& flips : flipTexts) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " flips " << flips);
            const SixAxisArm arm(CoupledType(kind), flips);
            const kinematics::internal::JpsToQ map = arm.calcJpsToQ();
            EXPECT_EQ(map.qSize, 6);
            EXPECT_EQ(map.jpsSize, 6);
            // The map is applied in two passes: scale each joint, then add the cross terms. The
            // terms read the untouched input q and not the partly built result, so their order
            // does not matter. For kind 1 with flips "01", the third entry becomes 1.1 + 1.0 *
            // -0.7 = 0.4.
            Jps mapped(6);
            for (size_t i = 0; i < 6; ++i)
                mapped[i] = map.jpsScale[i] * q[i];
            for (const auto& term : map.terms)
                mapped[size_t(term.qIndex)] += term.factor * q[size_t(term.jpsIndex)];
            EXPECT_TRUE(mapped.isApprox(arm.decoupleJps(q), 1e-15)) << mapped.toString();
        }
    }
    // Kind 1 with the flag on J2 only: q[2] = jps[2] + jps[1].
    const auto terms = SixAxisArm(CoupledType::J3Absolute, "01").calcJpsToQ().terms;
    ASSERT_EQ(terms.size(), 1u);
    EXPECT_EQ(terms[0].qIndex, 2);
    EXPECT_EQ(terms[0].jpsIndex, 1);
    EXPECT_EQ(terms[0].factor, 1.0);
}

} // namespace
} // namespace orvo
