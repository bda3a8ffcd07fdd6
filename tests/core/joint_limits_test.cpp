/*
 * Checks which joint vectors pass the soft limits and the coupled-row limits, and how far one
 * joint may move while the others stay put. The edge tests use neighbouring doubles to pin down
 * which ends are inclusive; soft limits and coupled rows differ at the upper end. The range tests
 * begin with hand-worked numbers and end with random vectors, where a joint moved to either end of
 * its reported range must still pass isJpsInLimits.
 */
#include <orvo/robot_kinematics.h>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <orvo/tolerances.h>

#include "support/bare_model.h"
#include "support/random.h"
#include "support/six_axis_arm.h"

namespace orvo {
namespace {

using test::BareModel;
using test::SixAxisArm;
using Algo = RobotKinematics::AlgoType;

// lowest() is the most negative finite double, whereas min() would be the smallest positive normal
// one. The pair is the range expected for an index without a joint.
constexpr double kLowest = std::numeric_limits<double>::lowest();
constexpr double kHighest = std::numeric_limits<double>::max();

TEST(JointLimits, SoftLimitEdgesAtTheTolerance)
{
    BareModel model(Algo::Scara, 2);
    // The trailing 1 makes the second joint prismatic. These limits stay exact in a double when
    // 2^-23 is added or subtracted, so the cases sit precisely on the edge.
    model.addJoint(-1.0, 1.0).addJoint(-0.5, 0.25, 1);
    const double tol = kLimitTolerance;
    struct Case
    {
        double value;
        bool passes;
    };
    // Inclusive at lower − 2^-23, exclusive at upper + 2^-23, for revolute and prismatic joints alike.
    for (size_t joint = 0; joint < 2; ++joint) {
        const RangeF soft = model.joints()[joint].softLimit;
        // nextafter steps one double towards its second argument: inward at the upper edge,
        // outward at the lower. NaN must fail although every ordering comparison with it is false,
        // so a check that only rejects values below or above the range would let it through.
        const std::vector<Case> cases = {
            {soft.upper, true},
            {std::nextafter(soft.upper + tol, 0.0), true},
            {soft.upper + tol, false},
            {soft.lower - tol, true},
            {std::nextafter(soft.lower - tol, -10.0), false},
            {soft.lower, true},
            {std::nan(""), false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "joint " << joint << " value " << c.value);
            Jps q{0.0, 0.0};
            q[joint] = c.value;
            EXPECT_EQ(model.isJpsInSoftLimits(q), c.passes);
            EXPECT_EQ(model.isJpsInLimits(q), c.passes);
        }
    }
    EXPECT_TRUE(model.isJpsInSoftLimits(Jps()));
    EXPECT_TRUE(model.isJpsInLimits(Jps()));
    EXPECT_TRUE(model.isJpsInSoftLimits(Jps{0.5}));
    // A value without a joint has no limit to pass.
    EXPECT_FALSE(model.isJpsInSoftLimits(Jps{0.0, 0.0, 0.0}));
}

TEST(JointLimits, CoupledRowsInclusiveAtBothEnds)
{
    // Kind 1 without flags: row −q1 + q2 within [m2 − 1, m2 + 1] = [−1, 1].
    const SixAxisArm arm(CoupledType::J3Absolute);
    const double tol = kLimitTolerance;
    // With J2 at 0 the row −q1 + q2 equals J3, so rowValue is the row's own value.
    auto at = [](double rowValue) { return Jps{0, 0, rowValue, 0, 0, 0}; };
    EXPECT_TRUE(arm.isJpsInDynamicLimits(at(1.0 + tol)));
    EXPECT_TRUE(arm.isJpsInLimits(at(1.0 + tol)));
    EXPECT_FALSE(arm.isJpsInDynamicLimits(at(std::nextafter(1.0 + tol, 2.0))));
    EXPECT_TRUE(arm.isJpsInDynamicLimits(at(-1.0 - tol)));
    EXPECT_FALSE(arm.isJpsInDynamicLimits(at(std::nextafter(-1.0 - tol, -2.0))));
    // 1.5 breaks the row but not J3's soft limit, so this refusal comes from the row; the
    // uncoupled arm below accepts the same value.
    EXPECT_FALSE(arm.isJpsInLimits(at(1.5)));
    EXPECT_TRUE(arm.isJpsInSoftLimits(at(1.5)));
    EXPECT_TRUE(SixAxisArm().isJpsInDynamicLimits(at(1.5)));
}

TEST(JointLimits, UncoupledRangesAreTheSoftLimits)
{
    SixAxisArm arm;
    arm.rJoints()[3].setSoftLimit(RangeF(-1.0, 0.5));
    const Jps q{0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
    const auto [lower, upper] = arm.getJointLowerAndUpperLimits(q);
    const auto [softLower, softUpper] = arm.getJointLowerAndUpperSoftLimits();
    EXPECT_EQ(lower, softLower);
    EXPECT_EQ(upper, softUpper);
    EXPECT_EQ(lower[3], -1.0);
    EXPECT_EQ(upper[3], 0.5);
    EXPECT_EQ(lower.count(), 6);
    EXPECT_TRUE(arm.getDynamicRangeJointIndices().empty());
    for (unsigned int j = 0; j < 6; ++j)
        EXPECT_EQ(arm.getSingleDynamicRange(q, j), arm.joints()[j].softLimit);
}

TEST(JointLimits, LinkedRangesOfRelativeKinds)
{
    for (const std::string flips : {"", "01"}) {
        SCOPED_TRACE(flips);
        SixAxisArm arm(CoupledType::J3Relative, flips);
        arm.rJoints()[2].setSoftLimit(RangeF(-1.0, 1.0));
        const Jps q{0, 0.1, 0.3, 0, 0, 0};
        // J2 moves J3 along: J3 stays in [−1, 1] for J2 in [(−1 − 0.3) + 0.1, (1 − 0.3) + 0.1], or the
        // mirror image around 0.1 when J2's axis is flipped.
        const RangeF expected = flips.empty() ? RangeF(-1.2, 0.8) : RangeF(0.1 - 0.7, 0.1 - (-1.3));
        // Flipped, the ends trade places: J3's 0.7 of room above gives the lower end 0.1 − 0.7 =
        // −0.6, and its 1.3 below gives the upper end 1.4.
        const RangeF linked = arm.getSingleDynamicRange(q, 1);
        EXPECT_NEAR(linked.lower, expected.lower, 1e-15);
        EXPECT_NEAR(linked.upper, expected.upper, 1e-15);
        EXPECT_EQ(arm.getJointLowerAndUpperLimits(q).first[1], linked.lower);
        EXPECT_EQ(arm.getJointLowerAndUpperLimits(q).second[1], linked.upper);
        // Then narrowed to J2's own soft limit.
        arm.rJoints()[1].setSoftLimit(RangeF(-1.0, 0.5));
        const RangeF narrowed = arm.getSingleDynamicRange(q, 1);
        // Unflipped, the soft limit is tighter at both ends, giving [−1, 0.5]; flipped, the linked
        // lower end −0.6 wins.
        EXPECT_EQ(narrowed.lower, std::fmax(-1.0, linked.lower));
        EXPECT_EQ(narrowed.upper, 0.5);
        // Joints outside the dynamic set keep their soft limits.
        EXPECT_EQ(arm.getSingleDynamicRange(q, 4), arm.joints()[4].softLimit);
        EXPECT_EQ(arm.getSingleDynamicRange(q, 9), RangeF(kLowest, kHighest));
    }

    // Kinds 6 and 7 link J2 and J3 to J4 or J5; the linked joint takes the coupled row's range.
    for (CoupledType type : {CoupledType::J4Relative, CoupledType::J5Relative}) {
        SixAxisArm arm(type);
        const size_t linked = type == CoupledType::J4Relative ? 3 : 4;
        arm.rJoints()[linked].setSoftLimit(RangeF(-0.5, 0.5));
        const Jps q{0, 0.1, 0.2, 0.3, -0.3, 0};
        SCOPED_TRACE(int(type));
        for (unsigned int p : {1u, 2u}) {
            // For J4Relative, J4 at 0.3 has 0.8 of room below and 0.2 above, so J2 at 0.1 gets
            // [−0.7, 0.3] and J3 at 0.2 gets [−0.6, 0.4].
            const RangeF range = arm.getSingleDynamicRange(q, p);
            EXPECT_NEAR(range.lower, (-0.5 - q[linked]) + q[p], 1e-15);
            EXPECT_NEAR(range.upper, (0.5 - q[linked]) + q[p], 1e-15);
        }
        // Row s1·q1 + s2·q2 + s·q_linked within [−1, 1].
        const RangeF own = arm.getSingleDynamicRange(q, unsigned(linked));
        // J2 + J3 is 0.3, so the row alone would allow [−1.3, 0.7]; the soft limit is tighter and
        // leaves [−0.5, 0.5].
        EXPECT_NEAR(own.lower, std::fmax(-0.5, -1.0 - 0.3), 1e-15);
        EXPECT_NEAR(own.upper, std::fmin(0.5, 1.0 - 0.3), 1e-15);
        const auto [lower, upper] = arm.getJointLowerAndUpperLimits(q);
        EXPECT_EQ(lower[linked], own.lower);
        EXPECT_EQ(upper[linked], own.upper);
        EXPECT_EQ(lower[0], arm.joints()[0].softLimit.lower);
        // 3 + 4 − linked picks the other one of J4 and J5, which keeps its soft limit.
        EXPECT_EQ(upper[3 + 4 - linked], arm.joints()[3 + 4 - linked].softLimit.upper);
    }
}

TEST(JointLimits, AbsoluteKindsKeepTheRowsWithinTheirRanges)
{
    test::Random random(51);
    for (CoupledType type : {CoupledType::J3Absolute, CoupledType::J4Absolute, CoupledType::J5Absolute, CoupledType::J3J4Absolute}) {
        for (const std::string flips : {"", "0110", "011011"}) {
            const SixAxisArm arm(type, flips, Jps{0.1, -0.1, 0.2, 0.3, -0.2, 0.1}, {}, RangeF(-0.6, 0.8), RangeF(-0.7, 0.9), 2.0);
            for (int draw = 0; draw < 40; ++draw) {
                Jps q(6);
                for (size_t i = 0; i < 6; ++i)
                    q[i] = random.uniform(-1.0, 1.0);
                if (!arm.isJpsInLimits(q))
                    continue;
                SCOPED_TRACE(testing::Message() << "kind " << int(type) << " flips '" << flips << "' q " << q.toString());
                const auto [lower, upper] = arm.getJointLowerAndUpperLimits(q);
                for (size_t j = 0; j < 6; ++j) {
                    EXPECT_EQ(arm.getSingleDynamicRange(q, unsigned(j)), RangeF(lower[j], upper[j]));
                    EXPECT_LE(lower[j], q[j]);
                    EXPECT_GE(upper[j], q[j]);
                    // A range holds only while the other joints stay at q. With a row −q1 + q2 in
                    // [−1, 1] and both at 0, J2 may go to −1 or J3 to 1, but both moves together
                    // give 2.
                    for (double end : {lower[j], upper[j] - 0.5 * kLimitTolerance}) {
                        Jps moved = q;
                        moved[j] = end;
                        EXPECT_TRUE(arm.isJpsInLimits(moved)) << "joint " << j << " at " << end;
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace orvo
