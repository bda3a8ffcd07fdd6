/*
 * Checks the geometry of the offset wrist solvers for several robot models. Forward kinematics is
 * compared with a KDL chain built from the same link lengths, and the Jacobian is then compared
 * with finite differences of that forward kinematics, so an error in the first can surface in the
 * second. Further tests cover the conversion between a target pose and the solver's raw frame, and
 * two closed-form poses at zero joint values.
 */
#include "generated_ik/offset_wrist_chain.h"

#include <cmath>

#include <gtest/gtest.h>

#include "support/kdl_chains.h"
#include "support/random.h"
#include "support/twist_check.h"
#include "support/yaik_samples.h"

namespace orvo {
namespace {

// Empty on purpose: it only gives the typed tests a suite to run in. Each sample type supplies
// create() for the solver and links() for the matching lengths, and these two must describe the
// same robot.
template <class Sample>
class OffsetWristSolverGeometry : public ::testing::Test
{
};

using Samples = ::testing::Types<test::AbbCrb15000Sample, test::AbbCrbSample, test::DensoCVR038Sample,
                                 test::DensoPro1300Sample, test::RokaeSR3Sample, test::RokaeSR4Sample,
                                 test::YaskawaHC10Sample>;
TYPED_TEST_SUITE(OffsetWristSolverGeometry, Samples);

TYPED_TEST(OffsetWristSolverGeometry, ForwardKinematicsMatchesKdlChain)
{
    const auto solver = TypeParam::create();
    const KDL::Chain chain = test::offsetWristKdlChain(TypeParam::links());
    test::Random random(31);
    for (int i = 0; i < 200; ++i) {
        const YaikSolution q = test::randomJoints(random);
        SCOPED_TRACE(testing::Message() << q[0] << " " << q[1] << " " << q[2] << " " << q[3] << " " << q[4] << " " << q[5]);
        const Eigen::Matrix4d fk = solver.computeFk(q);
        EXPECT_TRUE(fk.isApprox(test::kdlFk(chain, q), 1e-12));
        EXPECT_EQ(fk.row(3), Eigen::RowVector4d(0, 0, 0, 1));
    }
}

TYPED_TEST(OffsetWristSolverGeometry, TwistJacobianMatchesFiniteDifferences)
{
    const auto solver = TypeParam::create();
    test::Random random(32);
    for (int i = 0; i < 100; ++i) {
        const YaikSolution q = test::randomJoints(random);
        SCOPED_TRACE(testing::Message() << q[0] << " " << q[1] << " " << q[2] << " " << q[3] << " " << q[4] << " " << q[5]);
        TwistJacobian jacobian;
        solver.computeTwistJacobian(q, jacobian);
        // Rows 0 to 2 are angular and rows 3 to 5 linear. Joint 1 turns about the fixed base z
        // axis, so its column is constant. The zero linear part shows that the velocity is taken
        // at a point on that axis and not at the moving flange.
        EXPECT_EQ(jacobian.col(0), (Eigen::Matrix<double, 6, 1>() << 0, 0, 1, 0, 0, 0).finished());
        for (int j = 0; j < 6; ++j) {
            const auto expected = test::finiteDifferenceTwist([&](const YaikSolution& x) { return solver.computeFk(x); }, q, j);
            EXPECT_LT((jacobian.col(j) - expected).norm(), 1e-8) << "joint " << j + 1;
        }
    }
}

TYPED_TEST(OffsetWristSolverGeometry, RawTargetConversionIsInvertible)
{
    const auto solver = TypeParam::create();
    const double c1 = TypeParam::links().c1;
    test::Random random(33);
    for (int i = 0; i < 50; ++i) {
        Eigen::Matrix4d target = random.pose(1.5).toAffineEigen().matrix();
        target.row(3) << 0.5, -2, 3, 7; // ignored: the results carry (0, 0, 0, 1)
        const Eigen::Matrix4d raw = solver.toRawTarget(target);
        EXPECT_EQ(raw.row(3), Eigen::RowVector4d(0, 0, 0, 1));
        // The raw frame swaps the x and z columns and negates y. The swap alone would make the
        // matrix left-handed; the negation keeps it a proper rotation. The origin also drops by c1
        // along z.
        EXPECT_EQ(raw.col(0).head<3>(), target.col(2).head<3>());
        EXPECT_EQ(raw.col(1).head<3>(), -target.col(1).head<3>());
        EXPECT_EQ(raw.col(2).head<3>(), target.col(0).head<3>());
        EXPECT_EQ(raw(2, 3), target(2, 3) - c1);
        const Eigen::Matrix4d back = solver.fromRawTarget(raw);
        EXPECT_TRUE(back.topRows<3>().isApprox(target.topRows<3>(), 1e-15));
        EXPECT_EQ(back.row(3), Eigen::RowVector4d(0, 0, 0, 1));
        // The column change undoes itself, so the rotation comes back exactly after two passes.
        // The height does not, since c1 is subtracted twice. That is why going back needs
        // fromRawTarget and not a second toRawTarget.
        const Eigen::Matrix4d twice = solver.toRawTarget(raw);
        EXPECT_EQ((twice.topLeftCorner<3, 3>()), (target.topLeftCorner<3, 3>()));
        EXPECT_NEAR(twice(2, 3), target(2, 3) - 2 * c1, 1e-15);
    }
}

// A plain test can share this suite name because GoogleTest registers the typed suites with a
// suffix such as "/0".
TEST(OffsetWristSolverGeometry, AbbCrb15000ZeroPoseIsTheStretchedArm)
{
    const auto solver = test::AbbCrb15000Sample::create();
    const OffsetWristLinks l = test::AbbCrb15000Sample::links();
    // An empty initialiser sets the six joints to zero. The flange then keeps the base
    // orientation, and the lengths simply add up along x and z.
    const Eigen::Matrix4d fk = solver.computeFk(YaikSolution{});
    EXPECT_TRUE((fk.topLeftCorner<3, 3>().isApprox(Eigen::Matrix3d::Identity(), 1e-15)));
    EXPECT_TRUE((fk.topRightCorner<3, 1>().isApprox(Eigen::Vector3d(l.a1 + l.c3 + l.c4, 0, l.c1 + l.c2 + l.a2 + l.zF), 1e-15)));
}

TEST(OffsetWristSolverGeometry, RokaeUpperArmFollowsItsTilt)
{
    const double l2 = 0.3;
    const YaikOffsetWristRokaeSR3 solver(l2, 0.0, 0.0, 0.0, 0.0, 0.0);
    // With every other length 0 the last frame sits on joint 3.
    const Eigen::Matrix4d fk = solver.computeFk(YaikSolution{});
    // The upper arm leans from the vertical by kPhi2 towards x, which gives (l2 sin, 0, l2 cos);
    // without the tilt the point would be straight up at height l2.
    const double phi2 = YaikOffsetWristRokaeSR3::kPhi2;
    EXPECT_TRUE((fk.topRightCorner<3, 1>().isApprox(Eigen::Vector3d(l2 * std::sin(phi2), 0, l2 * std::cos(phi2)), 1e-15)));
    for (const YaikSolution& offsets : {YaikOffsetWristRokaeSR3::kJointZeroOffsets, YaikOffsetWristRokaeSR4::kJointZeroOffsets})
        EXPECT_DOUBLE_EQ(offsets[1] + offsets[2], M_PI / 2);
    // With the sum above fixed at a quarter turn, a third offset equal to the tilt leaves pi/2
    // minus the tilt for the second. Changing one of them means changing the other.
    EXPECT_EQ(YaikOffsetWristRokaeSR4::kJointZeroOffsets[2], YaikOffsetWristRokaeSR4::kPhi2);
}

} // namespace
} // namespace orvo
