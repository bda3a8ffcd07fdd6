/*
 * Compares the painting arm's kinematics with independent references: computeFk with a KDL chain
 * built from the same links, and the twist Jacobian with finite differences of computeFk. It also
 * fixes how a target pose converts to the raw frame and back. Because the Jacobian reference is
 * itself taken from computeFk, an error there can show up in both tests.
 */
#include "generated_ik/painting_six_axis_chain.h"

#include <cmath>

#include <gtest/gtest.h>

#include "support/kdl_chains.h"
#include "support/random.h"
#include "support/twist_check.h"
#include "support/yaik_samples.h"

namespace orvo {
namespace {

TEST(PaintingSixAxisSolverGeometry, ForwardKinematicsMatchesKdlChain)
{
    const auto solver = test::PaintingSixAxisSample::create();
    const KDL::Chain chain = test::paintingSixAxisKdlChain(test::PaintingSixAxisSample::links());
    test::Random random(41);
    for (int i = 0; i < 200; ++i) {
        const YaikSolution q = test::randomJoints(random);
        SCOPED_TRACE(testing::Message() << q[0] << " " << q[1] << " " << q[2] << " " << q[3] << " " << q[4] << " " << q[5]);
        EXPECT_TRUE(solver.computeFk(q).isApprox(test::kdlFk(chain, q), 1e-12));
    }
}

TEST(PaintingSixAxisSolverGeometry, TwistJacobianMatchesFiniteDifferences)
{
    const auto solver = test::PaintingSixAxisSample::create();
    test::Random random(42);
    for (int i = 0; i < 100; ++i) {
        const YaikSolution q = test::randomJoints(random);
        SCOPED_TRACE(testing::Message() << q[0] << " " << q[1] << " " << q[2] << " " << q[3] << " " << q[4] << " " << q[5]);
        TwistJacobian jacobian;
        solver.computeTwistJacobian(q, jacobian);
        // This column must be the same at every pose, so it is compared exactly; the loop below
        // checks it once more numerically.
        EXPECT_EQ(jacobian.col(0), (Eigen::Matrix<double, 6, 1>() << 0, 0, 1, 0, 0, 0).finished());
        for (int j = 0; j < 6; ++j) {
            const auto expected = test::finiteDifferenceTwist([&](const YaikSolution& x) { return solver.computeFk(x); }, q, j);
            EXPECT_LT((jacobian.col(j) - expected).norm(), 1e-8) << "joint " << j + 1;
        }
    }
}

TEST(PaintingSixAxisSolverGeometry, EqualTiltsGiveTheBaseOrientationAtZero)
{
    // The two 0.6 arguments are the equal tilts, which must cancel at zero joints.
    const YaikRobotPaintingSixAxis solver(0.9, 0.8, 0.12, 0.1, 0.6, 0.6, 0.5);
    // The extra parentheses keep the comma of topLeftCorner<3, 3> from splitting the macro
    // argument.
    EXPECT_TRUE((solver.computeFk(YaikSolution{}).topLeftCorner<3, 3>().isApprox(Eigen::Matrix3d::Identity(), 1e-15)));
}

TEST(PaintingSixAxisSolverGeometry, RawTargetConversionIsInvertible)
{
    const auto solver = test::PaintingSixAxisSample::create();
    const double k7 = test::PaintingSixAxisSample::links().k7;
    test::Random random(43);
    for (int i = 0; i < 50; ++i) {
        Eigen::Matrix4d target = random.pose(1.5).toAffineEigen().matrix();
        // A bottom row that is not 0 0 0 1 shows that the conversion writes its own row instead of
        // copying this one.
        target.row(3) << 1, 2, 3, 4;
        const Eigen::Matrix4d raw = solver.toRawTarget(target);
        EXPECT_EQ(raw.row(3), Eigen::RowVector4d(0, 0, 0, 1));
        // The raw axes are the target's z, y and −x, still right-handed since z × y = −x. Copies
        // and sign changes do not round, hence the exact comparisons.
        EXPECT_EQ(raw.col(0).head<3>(), target.col(2).head<3>());
        EXPECT_EQ(raw.col(1).head<3>(), target.col(1).head<3>());
        EXPECT_EQ(raw.col(2).head<3>(), -target.col(0).head<3>());
        EXPECT_EQ(raw(2, 3), target(2, 3) - k7);
        const Eigen::Matrix4d back = solver.fromRawTarget(raw);
        // Subtracting k7 and adding it back may round, so this comparison has a tolerance.
        EXPECT_TRUE(back.topRows<3>().isApprox(target.topRows<3>(), 1e-15));
        EXPECT_EQ(back.row(3), Eigen::RowVector4d(0, 0, 0, 1));
    }
}

} // namespace
} // namespace orvo
