/*
 * Checks how joint values given under a coupling convention become the values the kinematics uses,
 * and how a dependent joint is corrected after its driving joints move. expectedDecoupled restates
 * the coupling sums apart from the model, and a coupled arm must place its frames where an
 * uncoupled arm does at those sums. The single-joint conversions and the convention flip are then
 * held against decoupleJps. The rectify tests cover the relative kinds, which decoupleJps leaves
 * alone, and the five-axis palletizer.
 */
#include <orvo/robot_kinematics.h>

#include <gtest/gtest.h>

#include "support/bare_model.h"
#include "support/random.h"
#include "support/six_axis_arm.h"

namespace orvo {
namespace {

using test::BareModel;
using test::SixAxisArm;

// Character i belongs to joint index i. The couplings depend on products of signs: "01" makes
// s1·s2 = −1, while "011" flips both J2 and J3 and brings it back to +1.
const std::vector<std::string> kFlipTexts = {"", "01", "001", "011", "0001", "0111", "00001", "01111", "111111", "101010"};
const Jps kMastering{0.05, -0.1, 0.15, -0.2, 0.25, -0.3};

double sign(const RobotKinematics& model, size_t i)
{
    return model.axisFlip()[i] ? -1.0 : 1.0;
}

// The model's angles of each coupling kind, written out from the kinds' definitions.
Jps expectedDecoupled(const RobotKinematics& model, const Jps& q)
{
    // Index 1 is J2, so s1 to s4 are the signs of J2 to J5. The sums read q, never d: under
    // J3J4Absolute, J4 loses J3 as given. Unflipped with J2 = 0.2, J3 = 0.3 and J4 = 0.4, that
    // kind gives d[2] = 0.1 and d[3] = 0.1, whereas J4Absolute gives d[3] = −0.1.
    const double s1 = sign(model, 1), s2 = sign(model, 2), s3 = sign(model, 3), s4 = sign(model, 4);
    Jps d = q;
    switch (model.coupledType()) {
    case CoupledType::J3Absolute: d[2] = q[2] - s1 * s2 * q[1]; break;
    case CoupledType::J4Absolute: d[3] = q[3] - s3 * (s2 * q[2] + s1 * q[1]); break;
    case CoupledType::J5Absolute: d[4] = q[4] - s4 * (s2 * q[2] + s1 * q[1]); break;
    case CoupledType::J3J4Absolute:
        d[2] = q[2] - s1 * s2 * q[1];
        d[3] = q[3] - s2 * s3 * q[2];
        break;
    default: break;
    }
    return d;
}

TEST(JointCoupling, CoupledFkEqualsUncoupledFkAtDecoupledValues)
{
    test::Random random(41);
    for (int kind = 0; kind <= 8; ++kind) {
        for (const std::string& flips : kFlipTexts) {
            const SixAxisArm coupled(CoupledType(kind), flips, kMastering);
            // Flips and mastering match the coupled arm, so only the coupling can make the two
            // poses differ.
            const SixAxisArm uncoupled(CoupledType::NoCoupling, flips, kMastering);
            for (int draw = 0; draw < 20; ++draw) {
                Jps q(6);
                for (size_t i = 0; i < 6; ++i)
                    q[i] = random.uniform(-3.0, 3.0);
                SCOPED_TRACE(testing::Message() << "kind " << kind << " flips '" << flips << "' q " << q.toString());
                const Jps d = expectedDecoupled(coupled, q);
                EXPECT_TRUE(coupled.decoupleJps(q).isApprox(d, 1e-15));
                EXPECT_TRUE(coupled.calcFlangeFk(q).isApprox(uncoupled.calcFlangeFk(d), 1e-12));
                const std::vector<Pose> a = coupled.calcTransformOfJoints(q);
                const std::vector<Pose> b = uncoupled.calcTransformOfJoints(d);
                ASSERT_EQ(a.size(), b.size());
                for (size_t i = 0; i < a.size(); ++i)
                    EXPECT_TRUE(a[i].isApprox(b[i], 1e-12)) << "frame " << i;
                // The fixture's coupling of model angles is the inverse.
                Jps v(6);
                // A model angle is the signed, decoupled value less its mastering offset: an
                // unflipped J2 at 0.2 gives 0.2 − (−0.1) = 0.3.
                for (size_t i = 0; i < 6; ++i)
                    v[i] = sign(coupled, i) * d[i] - kMastering[i];
                EXPECT_TRUE(coupled.jointValuesOfModelAngles(v).isApprox(q, 1e-12));
            }
        }
    }
}

TEST(JointCoupling, SingleJointConversions)
{
    test::Random random(42);
    for (const std::string& flips : kFlipTexts) {
        const SixAxisArm kind1(CoupledType::J3Absolute, flips, kMastering);
        const SixAxisArm kind2(CoupledType::J4Absolute, flips, kMastering);
        const SixAxisArm kind3(CoupledType::J5Absolute, flips, kMastering);
        Jps q(6);
        for (size_t i = 0; i < 6; ++i)
            q[i] = random.uniform(-3.0, 3.0);
        SCOPED_TRACE(testing::Message() << "flips '" << flips << "' q " << q.toString());
        // Adding back a sum that was just subtracted can round, hence the small tolerance; the
        // decoupled values below must match decoupleJps exactly.
        EXPECT_DOUBLE_EQ(kind1.coupledJ3(kind1.decoupleJps(q)), q[2]);
        EXPECT_DOUBLE_EQ(kind2.coupledJ4(kind2.decoupleJps(q)), q[3]);
        EXPECT_EQ(kind1.decoupledJ3(q), kind1.decoupleJps(q)[2]);
        EXPECT_EQ(kind2.decoupledJ4(q), kind2.decoupleJps(q)[3]);
        EXPECT_EQ(kind3.decoupledJ5(q), kind3.decoupleJps(q)[4]);
        EXPECT_EQ(RobotKinematics::signedByFlip(1, q[0]), -q[0]);
        EXPECT_EQ(RobotKinematics::signedByFlip(0, q[0]), q[0]);
    }
    // Kinds 3 and 5 to 7 touch one slot or none.
    const Jps q{0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
    // J5 becomes 0.5 − (0.3 + 0.2) = 0. The relative kinds return q unchanged;
    // rectifyToCoupledIfNeeded keeps their linkage instead.
    const Jps d3 = SixAxisArm(CoupledType::J5Absolute).decoupleJps(q);
    EXPECT_EQ(d3, (Jps{0.1, 0.2, 0.3, 0.4, 0.5 - (0.3 + 0.2), 0.6}));
    for (CoupledType type : {CoupledType::J3Relative, CoupledType::J4Relative, CoupledType::J5Relative})
        EXPECT_EQ(SixAxisArm(type).decoupleJps(q), q);
}

TEST(JointCoupling, FlipBetweenConventions)
{
    test::Random random(43);
    for (const std::string& flips : kFlipTexts) {
        const SixAxisArm none(CoupledType::NoCoupling, flips, kMastering);
        const SixAxisArm both(CoupledType::J3J4Absolute, flips, kMastering);
        const SixAxisArm j3(CoupledType::J3Absolute, flips, kMastering);
        Jps q(6);
        for (size_t i = 0; i < 6; ++i)
            q[i] = random.uniform(-3.0, 3.0);
        SCOPED_TRACE(testing::Message() << "flips '" << flips << "' q " << q.toString());
        for (const SixAxisArm* model : {&none, &both, &j3})
            EXPECT_EQ(model->flipBetweenNonAndCoupled(q, false, false), q);
        // Without coupling the flip removes both coupling terms, as kind 4's decoupling does; on a model
        // of kind 4 it adds them back.
        const Jps d = both.decoupleJps(q);
        EXPECT_TRUE(none.flipBetweenNonAndCoupled(q, true, true).isApprox(d, 1e-14));
        EXPECT_TRUE(both.flipBetweenNonAndCoupled(d, true, true).isApprox(q, 1e-14));
        // J3 alone on a J2-coupled model, and J4 alone with J3 read in the model's convention.
        const Jps d1 = j3.decoupleJps(q);
        EXPECT_TRUE(j3.flipBetweenNonAndCoupled(d1, true, false).isApprox(q, 1e-14));
        const Jps r = j3.flipBetweenNonAndCoupled(q, false, true);
        const double s1 = sign(j3, 1), s2 = sign(j3, 2), s3 = sign(j3, 3);
        // J2 cancels out: d1[2] is J3 less s1·s2·J2, so the bracket comes to s2·J3 and J4 loses
        // the same term as in kind 4. Unflipped with J2 = 0.2, J3 = 0.3 and J4 = 0.4, this is 0.4
        // − (0.1 + 0.2) = 0.1.
        EXPECT_DOUBLE_EQ(r[3], q[3] - s3 * (s2 * d1[2] + s1 * q[1]));
        EXPECT_EQ(r[2], q[2]);
    }
}

TEST(JointCoupling, RectifyKeepsTheLinkageSum)
{
    using Algo = RobotKinematics::AlgoType;
    BareModel j3(Algo::Palletizer, 6, CoupledType::J3Relative);
    const Jps previous{0, 0.1, 0.2, 0, 0, 0};
    Jps q{0, 0.3, 0.2, 0, 0, 0};
    // J2 + J3 is 0.1 + 0.2 = 0.3 in previous; with J2 now at 0.3, J3 has to drop to 0 to keep that
    // sum.
    EXPECT_TRUE(j3.rectifyToCoupledIfNeeded(q, previous));
    EXPECT_NEAR(q[2], 0.0, 1e-16);
    // The result says that the drivers differ from previous, not that the value changed.
    EXPECT_TRUE(j3.rectifyToCoupledIfNeeded(q, previous));
    EXPECT_NEAR(q[2], 0.0, 1e-16);
    EXPECT_FALSE(j3.rectifyToCoupledIfNeeded(q, Jps()));
    Jps same = previous;
    EXPECT_FALSE(j3.rectifyToCoupledIfNeeded(same, previous));
    // Only J3 differs: no driver moved.
    Jps onlyJ3{0, 0.1, 0.5, 0, 0, 0};
    EXPECT_FALSE(j3.rectifyToCoupledIfNeeded(onlyJ3, previous));
    EXPECT_EQ(onlyJ3[2], 0.5);

    test::Random random(44);
    for (CoupledType type : {CoupledType::J3Relative, CoupledType::J4Relative, CoupledType::J5Relative}) {
        for (const std::string& flips : kFlipTexts) {
            SCOPED_TRACE(testing::Message() << "kind " << int(type) << " flips '" << flips << "'");
            const BareModel model(Algo::Palletizer, 6, type, flips);
            const size_t dependent = type == CoupledType::J3Relative ? 2 : (type == CoupledType::J4Relative ? 3 : 4);
            const double s1 = sign(model, 1), s2 = sign(model, 2), sd = sign(model, dependent);
            // For J3Relative the sum is s1·J2 + s2·J3, and the 0.0 keeps J3 from being counted
            // twice. The other two kinds add their dependent joint to J2 and J3.
            auto linkageSum = [&](const Jps& v) {
                return s1 * v[1] + (dependent == 2 ? 0.0 : s2 * v[2]) + (dependent == 2 ? s2 : sd) * v[dependent];
            };
            Jps before(6), after(6);
            for (size_t i = 0; i < 6; ++i) {
                before[i] = random.uniform(-1.0, 1.0);
                // The dependent joint gets a random step of its own, which the rectification must
                // overwrite to restore the sum.
                after[i] = before[i] + random.uniform(-0.2, 0.2);
            }
            EXPECT_TRUE(model.rectifyToCoupledIfNeeded(after, before));
            EXPECT_NEAR(linkageSum(after), linkageSum(before), 1e-14);
        }
    }
    Jps untouched{0, 0.3, 0.2, 0, 0, 0};
    EXPECT_FALSE(BareModel(Algo::Palletizer, 6, CoupledType::J3Absolute).rectifyToCoupledIfNeeded(untouched, previous));
}

TEST(JointCoupling, RectifyFiveAxisPalletizerJ4)
{
    const Jps mastering{0.1, 0.2, -0.3, 0.4, 0};
    const BareModel model(RobotKinematics::AlgoType::PalletizerFiveAxis, 5, CoupledType::NoCoupling, "0110", mastering);
    EXPECT_EQ(model.nonConfigurableJointIndex(), 3);
    Jps q{0.7, 0.5, -0.2, 9.0, 0.3};
    // An empty previous is enough here, because J4 follows from J2, J3 and the mastering alone.
    // The 9.0 is replaced by 0.4 + 0.7 − 0.5 = 0.6.
    EXPECT_TRUE(model.rectifyToCoupledIfNeeded(q, Jps()));
    // s3·J4 = m3 − (s1·J2 − m1) − (s2·J3 − m2), with s1 = s2 = −1, s3 = +1.
    EXPECT_DOUBLE_EQ(q[3], 0.4 - (-0.5 - 0.2) - (0.2 + 0.3));
    EXPECT_EQ(q[0], 0.7);
    // J4 already has its value, so a repeated call returns false, unlike the J3Relative case
    // above, which returns true again.
    EXPECT_FALSE(model.rectifyToCoupledIfNeeded(q, Jps()));
    EXPECT_EQ(model.dependentJ4(q), q[3]);
}

} // namespace
} // namespace orvo
