#include "generated_ik/painting_six_axis_chain.h"

#include <cmath>

#include <gtest/gtest.h>
#include <kdl/chain.hpp>
#include <kdl/chainfksolverpos_recursive.hpp>

#include "support/random.h"
#include "support/twist_check.h"
#include "support/yaik_samples.h"

namespace orvo {
namespace {

// Tz(k7)·Rz(q1)·Ry(q2)·Tz(k1)·Ry(−q3)·Rx(−q4)·Tx(−k2)·Ry(−k5)·Rx(−q5)·Tx(−k3)·Ry(k6)·Tx(−k4)·Rx(−q6) in KDL:
// a joint turning in the negative sense is a joint about the negated axis.
KDL::Chain kdlChain(const PaintingSixAxisLinks& l)
{
    using KDL::Frame;
    using KDL::Joint;
    using KDL::Rotation;
    using KDL::Segment;
    using KDL::Vector;
    const Vector origin = Vector::Zero();
    KDL::Chain chain;
    chain.addSegment(Segment(Joint(Joint::None), Frame(Vector(0, 0, l.k7))));
    chain.addSegment(Segment(Joint(Joint::RotZ), Frame::Identity()));
    chain.addSegment(Segment(Joint(Joint::RotY), Frame(Vector(0, 0, l.k1))));
    chain.addSegment(Segment(Joint(origin, Vector(0, -1, 0), Joint::RotAxis), Frame::Identity()));
    chain.addSegment(Segment(Joint(origin, Vector(-1, 0, 0), Joint::RotAxis), Frame(Rotation::RotY(-l.k5), Vector(-l.k2, 0, 0))));
    chain.addSegment(Segment(Joint(origin, Vector(-1, 0, 0), Joint::RotAxis),
                             Frame(Rotation::RotY(l.k6), Vector(-l.k3, 0, 0)) * Frame(Vector(-l.k4, 0, 0))));
    chain.addSegment(Segment(Joint(origin, Vector(-1, 0, 0), Joint::RotAxis), Frame::Identity()));
    return chain;
}

Eigen::Matrix4d kdlFk(const KDL::Chain& chain, const YaikSolution& q)
{
    KDL::ChainFkSolverPos_recursive solver(chain);
    KDL::JntArray joints(6);
    for (unsigned i = 0; i < 6; ++i)
        joints(i) = q[i];
    KDL::Frame frame;
    solver.JntToCart(joints, frame);
    Eigen::Matrix4d m = Eigen::Matrix4d::Identity();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            m(r, c) = frame.M(r, c);
        m(r, 3) = frame.p(r);
    }
    return m;
}

TEST(PaintingSixAxisSolverGeometry, ForwardKinematicsMatchesKdlChain)
{
    const auto solver = test::PaintingSixAxisSample::create();
    const KDL::Chain chain = kdlChain(test::PaintingSixAxisSample::links());
    test::Random random(41);
    for (int i = 0; i < 200; ++i) {
        const YaikSolution q = test::randomJoints(random);
        SCOPED_TRACE(testing::Message() << q[0] << " " << q[1] << " " << q[2] << " " << q[3] << " " << q[4] << " " << q[5]);
        EXPECT_TRUE(solver.computeFk(q).isApprox(kdlFk(chain, q), 1e-12));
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
        EXPECT_EQ(jacobian.col(0), (Eigen::Matrix<double, 6, 1>() << 0, 0, 1, 0, 0, 0).finished());
        for (int j = 0; j < 6; ++j) {
            const auto expected = test::finiteDifferenceTwist([&](const YaikSolution& x) { return solver.computeFk(x); }, q, j);
            EXPECT_LT((jacobian.col(j) - expected).norm(), 1e-8) << "joint " << j + 1;
        }
    }
}

TEST(PaintingSixAxisSolverGeometry, EqualTiltsGiveTheBaseOrientationAtZero)
{
    const YaikRobotPaintingSixAxis solver(0.9, 0.8, 0.12, 0.1, 0.6, 0.6, 0.5);
    EXPECT_TRUE((solver.computeFk(YaikSolution{}).topLeftCorner<3, 3>().isApprox(Eigen::Matrix3d::Identity(), 1e-15)));
}

TEST(PaintingSixAxisSolverGeometry, RawTargetConversionIsInvertible)
{
    const auto solver = test::PaintingSixAxisSample::create();
    const double k7 = test::PaintingSixAxisSample::links().k7;
    test::Random random(43);
    for (int i = 0; i < 50; ++i) {
        Eigen::Matrix4d target = random.pose(1.5).toAffineEigen().matrix();
        target.row(3) << 1, 2, 3, 4;
        const Eigen::Matrix4d raw = solver.toRawTarget(target);
        EXPECT_EQ(raw.row(3), Eigen::RowVector4d(0, 0, 0, 1));
        EXPECT_EQ(raw.col(0).head<3>(), target.col(2).head<3>());
        EXPECT_EQ(raw.col(1).head<3>(), target.col(1).head<3>());
        EXPECT_EQ(raw.col(2).head<3>(), -target.col(0).head<3>());
        EXPECT_EQ(raw(2, 3), target(2, 3) - k7);
        const Eigen::Matrix4d back = solver.fromRawTarget(raw);
        EXPECT_TRUE(back.topRows<3>().isApprox(target.topRows<3>(), 1e-15));
        EXPECT_EQ(back.row(3), Eigen::RowVector4d(0, 0, 0, 1));
    }
}

} // namespace
} // namespace orvo
