/*
 * Checks the chain's Jacobians, velocities, bias terms and accelerations against central
 * differences of poses and velocities, and against KDL. A parameterised fixture builds one of
 * three chains; its tests draw seeded random configurations, fill a kinematics cache there and
 * query the chain through that cache. Calls record failure in the cache's status although they
 * take it as const, so the tests read the status after the calls. The difference helpers give
 * spatial twists about the world origin, which are re-expressed before they are compared. A small
 * two-joint chain then pins exact identities and the status that bad input leaves behind.
 */
#include <orvo/rigid_body_chain.h>

#include <cmath>
#include <functional>
#include <random>

#include <gtest/gtest.h>
#include <kdl/chainjnttojacdotsolver.hpp>
#include <kdl/chainjnttojacsolver.hpp>

#include "support/random.h"
#include "support/test_chains.h"

namespace orvo::kinematics {
namespace {

using Status = KinematicCalculationStatus;

// Step of the first differences. The truncation error grows with h² (about 1e-12) and the
// round-off with 1e-16 / h (about 1e-10), so both stay well below the 1e-6 tolerances used with
// it.
constexpr double kH = 1e-6;

double maxAbs(const Eigen::MatrixXd& m)
{
    // Eigen's maxCoeff asserts on an empty matrix, so an empty one counts as 0 here.
    return m.size() == 0 ? 0.0 : m.cwiseAbs().maxCoeff();
}

// Spatial twist (world origin as reference point) of the motion from pose `minus` to pose `plus`
// over 2h around `at`: omega from dR/dt R^T, v = dp/dt - omega x p.
Twist differenceTwist(const Isometry& plus, const Isometry& minus, const Isometry& at, double h)
{
    // The product is skew-symmetric only up to the difference error, and `at` has to be the pose
    // midway between the two others for the error to stay of second order in h.
    const Eigen::Matrix3d omegaHat = (plus.linear() - minus.linear()) / (2.0 * h) * at.linear().transpose();
    Twist twist;
    // Takes the skew part by averaging mirrored entries. A rotation about z at rate w has (1, 0) =
    // w and (0, 1) = −w, which gives 0.5·(w + w) = w.
    twist.head<3>() = Eigen::Vector3d(0.5 * (omegaHat(2, 1) - omegaHat(1, 2)), 0.5 * (omegaHat(0, 2) - omegaHat(2, 0)),
                                      0.5 * (omegaHat(1, 0) - omegaHat(0, 1)));
    // Moves the reference point from the frame's origin to the world origin, using the angular
    // part written just above. A frame at (1, 0, 0) turning about the world z axis at rate 1 has
    // dp/dt = (0, 1, 0) and omega x p = (0, 1, 0), so its linear part is 0.
    twist.tail<3>() = (plus.translation() - minus.translation()) / (2.0 * h) - twist.head<3>().cross(at.translation());
    return twist;
}

// Adjoint map of a spatial twist: with `t` the pose of the old frame in the new one, both parts
// are rotated and the linear part gains p x omega for the shifted reference point. The angular
// part must be written first, because the linear part reads its rotated value.
Twist reexpress(const Isometry& t, const Twist& s)
{
    Twist out;
    out.head<3>() = t.linear() * s.head<3>();
    out.tail<3>() = t.linear() * s.tail<3>() + t.translation().cross(out.head<3>());
    return out;
}

// Holds the chain under test together with the specs it was built from. The parameter picks the
// chain: 0 for six joints, 1 for seven, and anything else for the prismatic one.
class ChainJacobians : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        switch (GetParam()) {
        case 0: specs = test::sixJointSpecs(); break;
        case 1: specs = test::sevenJointSpecs(); break;
        default: specs = test::prismaticSpecs(); break;
        }
        chain = test::makeChain(specs);
        // Has to follow makeChain: handles() addresses the tool frame as frame 0 and this one as
        // frame 1, and names body 3 as its body.
        chain.addFrame(RigidBodyFrame("mid", 3, test::makeTransform(0.02, -0.04, 0.01, 0.5, 0.2, -0.3), -1));
        // The world counts as body 0, so the highest body index is one less than the number of
        // bodies.
        last = chain.getNumBodies() - 1;
    }

    // Cache with positions, velocities and, through the `true` flag, the bias terms. The
    // acceleration and bias queries need it: a cache from doKinematics(q) has no velocities and is
    // refused by them.
    KinematicsCache filled(const PositionVector& q, const PositionVector& v) const
    {
        KinematicsCache cache = chain.makeKinematicsCache();
        cache.initialize(q, v);
        chain.doKinematics(cache, true);
        return cache;
    }

    // World pose of a handle at q.
    Isometry poseOf(const PositionVector& q, BodyOrFrameInChain h) const
    {
        const KinematicsCache cache = chain.doKinematics(q);
        return chain.calcRelativeTransform(cache, chain.worldBody(), h);
    }

    // The handles the tests measure: world, bodies, the tool frame (0) and the mid frame (1).
    std::vector<BodyOrFrameInChain> handles() const { return {{0, -1}, {2, -1}, {last, -1}, {last, 0}, {3, 1}}; }

    // Kept after the chain is built because the KDL comparison and the identification test build
    // further chains from the same specs.
    std::vector<test::BodySpec> specs;
    RigidBodyChain chain;
    int last = 0;
};

// Column k of the Jacobian must be the twist of b relative to a per unit rate of joint k,
// expressed in e. All 125 triples of the five handles are tried at each configuration, which
// includes a equal to b, the world in any of the roles, and frames as well as bodies.
TEST_P(ChainJacobians, RelativeTwistJacobianMatchesDifferences)
{
    std::mt19937 generator(11);
    for (int n = 0; n < 20; ++n) {
        const PositionVector q = chain.getRandomConfiguration(generator);
        SCOPED_TRACE(::testing::Message() << q.transpose());
        const KinematicsCache cache = chain.doKinematics(q);
        for (BodyOrFrameInChain a : handles()) {
            for (BodyOrFrameInChain b : handles()) {
                for (BodyOrFrameInChain e : handles()) {
                    const TwistJacobian j = chain.calcRelativeTwistJacobian(cache, a, b, e);
                    ASSERT_EQ(cache.status, Status::Success);
                    // The expression frame is taken at q itself and not at the shifted
                    // configurations: the Jacobian is an instantaneous map, so e's own motion must
                    // not enter the difference.
                    const Isometry worldInE = poseOf(q, e).inverse(Eigen::Isometry);
                    for (Eigen::Index k = 0; k < q.size(); ++k) {
                        PositionVector plus = q, minus = q;
                        plus[k] += kH;
                        minus[k] -= kH;
                        // Both twists refer to the world origin, so they can be subtracted
                        // directly; the result is carried into e only afterwards.
                        const Twist tb = differenceTwist(poseOf(plus, b), poseOf(minus, b), poseOf(q, b), kH);
                        const Twist ta = differenceTwist(poseOf(plus, a), poseOf(minus, a), poseOf(q, a), kH);
                        EXPECT_LE(maxAbs(j.col(k) - reexpress(worldInE, tb - ta)), 1e-6)
                            << a.bodyIndex << "," << a.frameIndex << " " << b.bodyIndex << "," << b.frameIndex << " " << k;
                    }
                }
            }
        }
    }
}

// Differentiates the relative quaternion, the roll-pitch-yaw angles and a transformed point
// numerically, and first checks that quaternion and angles describe the same rotation, so that
// their Jacobians are compared for the right quantity.
TEST_P(ChainJacobians, OrientationAndPointJacobiansMatchDifferences)
{
    std::mt19937 generator(12);
    const Eigen::Vector3d point(0.1, -0.2, 0.3);
    int rpyChecked = 0;
    for (int n = 0; n < 50; ++n) {
        const PositionVector q = chain.getRandomConfiguration(generator);
        SCOPED_TRACE(::testing::Message() << q.transpose());
        const KinematicsCache cache = chain.doKinematics(q);
        const BodyOrFrameInChain a{last, 0}, b{3, 1};
        const QuaternionJacobian jq = chain.calcRelativeQuaternionJacobian(cache, a, b);
        const PointJacobian jp = chain.calcTransformPoint3DJacobian(cache, point, a, b);
        const Eigen::Matrix3Xd jh = chain.calcTransformPointsJacobian(cache, point, a, b);
        const PointJacobian jr = chain.calcRelativeRollPitchYawJacobian(cache, a, b);
        const Eigen::Vector4d q0 = chain.calcRelativeQuaternion(cache, a, b);
        const Eigen::Vector3d e0 = chain.calcRelativeRollPitchYaw(cache, a, b);
        ASSERT_EQ(cache.status, Status::Success);
        // The rotation the quaternion and the angles describe is A's pose in B.
        const Eigen::Matrix3d r = chain.calcRelativeTransform(cache, b, a).linear();
        // Eigen's constructor takes the scalar part first, so this also fixes that the scalar is
        // entry 0 of the returned vector.
        EXPECT_LE(maxAbs(Eigen::Quaterniond(q0[0], q0[1], q0[2], q0[3]).toRotationMatrix() - r), 1e-14);
        // Fixes the angle convention: the rotation is Rx(e0[0])·Ry(e0[1])·Rz(e0[2]), with the
        // first angle kept in [0, π].
        const Eigen::Matrix3d fromAngles = (Eigen::AngleAxisd(e0[0], Eigen::Vector3d::UnitX()) *
                                            Eigen::AngleAxisd(e0[1], Eigen::Vector3d::UnitY()) *
                                            Eigen::AngleAxisd(e0[2], Eigen::Vector3d::UnitZ()))
                                               .toRotationMatrix();
        EXPECT_LE(maxAbs(fromAngles - r), 1e-14);
        EXPECT_GE(e0[0], 0.0);
        EXPECT_LE(e0[0], M_PI);
        // The angles can be differentiated only away from their branch limits. Near 0 or π the
        // first angle may jump to the other end of its range within one step, and as cos(e0[1])
        // goes to 0 the first and third axes align and the rates grow without bound. The bound 0.2
        // keeps the second angle within about ±1.37 rad.
        const bool smoothAngles = e0[0] > 0.05 && e0[0] < M_PI - 0.05 && std::cos(e0[1]) > 0.2;
        rpyChecked += smoothAngles ? 1 : 0;
        // A bound of 0 demands identical numbers from the single-point and the multi-point call,
        // not merely close ones.
        EXPECT_LE(maxAbs(jp - jh), 0.0);
        for (Eigen::Index k = 0; k < q.size(); ++k) {
            PositionVector plus = q, minus = q;
            plus[k] += kH;
            minus[k] -= kH;
            const KinematicsCache cp = chain.doKinematics(plus), cm = chain.doKinematics(minus);
            Eigen::Vector4d qp = chain.calcRelativeQuaternion(cp, a, b), qm = chain.calcRelativeQuaternion(cm, a, b);
            // q and −q are the same rotation, so both samples are brought to the sign of q0 first.
            // If one had the opposite sign, the difference would have length about 2, and dividing
            // by 2e-6 would give about 1e6 in place of the derivative.
            qp *= qp.dot(q0) < 0.0 ? -1.0 : 1.0;
            qm *= qm.dot(q0) < 0.0 ? -1.0 : 1.0;
            EXPECT_LE(maxAbs(jq.col(k) - (qp - qm) / (2.0 * kH)), 1e-6) << k;
            const Eigen::Vector3d pp = chain.transformPoints(cp, point, a, b), pm = chain.transformPoints(cm, point, a, b);
            EXPECT_LE(maxAbs(jp.col(k) - (pp - pm) / (2.0 * kH)), 1e-6) << k;
            if (smoothAngles) {
                const Eigen::Vector3d ep = chain.calcRelativeRollPitchYaw(cp, a, b), em = chain.calcRelativeRollPitchYaw(cm, a, b);
                EXPECT_LE(maxAbs(jr.col(k) - (ep - em) / (2.0 * kH)), 1e-6) << k;
            }
        }
    }
    // The angle check is conditional, so this makes sure that at least 11 of the 50 configurations
    // really went through it.
    EXPECT_GT(rpyChecked, 10);
}

// Compares with an independent implementation, to 1e-12 because no differences are involved. The
// hybrid form has world axes but refers to the tool frame's origin, which is also how KDL gives
// its Jacobian and its bias.
TEST_P(ChainJacobians, HybridJacobianAndBiasMatchKdl)
{
    const Isometry tool = chain.rigidFrame(0).transform;
    // Built from the same specs and ended at the tool frame, so that KDL's end effector is the
    // frame queried below.
    const KDL::Chain kdl = test::makeKdlChain(specs, tool);
    KDL::ChainJntToJacSolver jacSolver(kdl);
    KDL::ChainJntToJacDotSolver dotSolver(kdl);
    std::mt19937 generator(13);
    test::Random random(13);
    for (int n = 0; n < 200; ++n) {
        const PositionVector q = chain.getRandomConfiguration(generator);
        PositionVector v(q.size());
        for (Eigen::Index i = 0; i < v.size(); ++i)
            v[i] = random.uniform(-1.5, 1.5);
        SCOPED_TRACE(::testing::Message() << q.transpose() << " v " << v.transpose());
        const KinematicsCache cache = filled(q, v);
        ASSERT_EQ(cache.status, Status::Success);
        const TwistJacobian j = chain.calcAngularTranslationalVelocityInWorldFrameJacobian(cache, chain.rigidFrame(0));
        KDL::Jacobian expected(unsigned(q.size()));
        ASSERT_GE(jacSolver.JntToJac(test::toKdl(q), expected), 0);
        // KDL orders its rows [linear; angular].
        EXPECT_LE(maxAbs(j.topRows<3>() - expected.data.bottomRows(3)), 1e-12);
        EXPECT_LE(maxAbs(j.bottomRows<3>() - expected.data.topRows(3)), 1e-12);
        const Twist velocity = chain.calcAngularTranslationalVelocityInWorldFrame(cache, chain.rigidFrame(0));
        // Ties the Jacobian to the velocities stored in the cache: the two are obtained by
        // different calls and must agree on J·v.
        EXPECT_LE(maxAbs(j * v - velocity), 1e-12);
        // The bias is dJ/dt·v, the part of the acceleration that remains when the joint
        // accelerations are zero.
        const Twist bias = chain.calcAngularTranslationalVelocityInWorldFrameDotJacobianTimesV(cache, chain.rigidFrame(0));
        KDL::Twist kdlBias;
        KDL::JntArrayVel qv(test::toKdl(q), test::toKdl(v));
        ASSERT_GE(dotSolver.JntToJacDot(qv, kdlBias), 0);
        EXPECT_LE(maxAbs(bias.tail<3>() - Eigen::Vector3d(kdlBias.vel.x(), kdlBias.vel.y(), kdlBias.vel.z())), 1e-12);
        EXPECT_LE(maxAbs(bias.head<3>() - Eigen::Vector3d(kdlBias.rot.x(), kdlBias.rot.y(), kdlBias.rot.z())), 1e-12);
        for (BodyOrFrameInChain e : handles()) {
            const TwistJacobian rel = chain.calcRelativeTwistJacobian(cache, {2, -1}, {last, 0}, e);
            EXPECT_LE(maxAbs(rel * v - chain.calcRelativeTwist(cache, {2, -1}, {last, 0}, e)), 1e-12);
        }
        // The tool frame is fixed to the last body, so both share one angular velocity, whatever
        // the offset between them.
        EXPECT_LE(maxAbs(chain.calcAngularVelocityInWorldFrame(cache, last) - velocity.head<3>()), 1e-12);
    }
}

// Checks accelerations against differences along a motion of constant joint acceleration, then
// checks that each splits into J·qdd plus the bias dJ/dt·v.
TEST_P(ChainJacobians, AccelerationsMatchSecondDifferences)
{
    std::mt19937 generator(14);
    test::Random random(14);
    // Larger than kH because second differences divide by h²: round-off of 1e-16 becomes about
    // 1e-8 here, but would be about 1e-4 at h = 1e-6, above the 1e-5 tolerance.
    const double h = 1e-4;
    const Eigen::Vector3d point(0.05, 0.1, -0.02);
    for (int n = 0; n < 30; ++n) {
        const PositionVector q = chain.getRandomConfiguration(generator);
        PositionVector v(q.size()), qdd(q.size());
        for (Eigen::Index i = 0; i < v.size(); ++i) {
            v[i] = random.uniform(-1.5, 1.5);
            qdd[i] = random.uniform(-2.0, 2.0);
        }
        SCOPED_TRACE(::testing::Message() << q.transpose() << " v " << v.transpose() << " qdd " << qdd.transpose());
        const KinematicsCache cache = filled(q, v);
        // State at time t on the motion through (q, v) with constant acceleration. Velocity has to
        // advance along with position, since the angular velocities and relative twists of these
        // caches are differenced too.
        auto at = [&](double t, const PositionVector& acc) {
            return filled(q + v * t + 0.5 * acc * t * t, v + acc * t);
        };
        const KinematicsCache plus = at(h, qdd), minus = at(-h, qdd);
        const RigidBodyFrame& tool = chain.rigidFrame(0);
        // Classical acceleration of the tool frame's origin and the angular acceleration.
        const Twist acceleration = chain.calcAngularTranslationalAccelerationInWorld(cache, qdd, last, tool.transform);
        ASSERT_EQ(cache.status, Status::Success);
        const Eigen::Vector3d p0 = chain.calcPoseInWorldFrame(cache, tool).translation();
        const Eigen::Vector3d pp = chain.calcPoseInWorldFrame(plus, tool).translation();
        const Eigen::Vector3d pm = chain.calcPoseInWorldFrame(minus, tool).translation();
        EXPECT_LE(maxAbs(acceleration.tail<3>() - (pp - 2.0 * p0 + pm) / (h * h)), 1e-5);
        const Eigen::Vector3d wp = chain.calcAngularVelocityInWorldFrame(plus, last), wm = chain.calcAngularVelocityInWorldFrame(minus, last);
        EXPECT_LE(maxAbs(acceleration.head<3>() - (wp - wm) / (2.0 * h)), 1e-5);
        const TwistJacobian hybrid = chain.calcAngularTranslationalVelocityInWorldFrameJacobian(cache, tool);
        // Both sides are analytic, so this split is held to 1e-12, unlike the comparisons with
        // differences.
        EXPECT_LE(maxAbs(acceleration - hybrid * qdd - chain.calcAngularTranslationalVelocityInWorldFrameDotJacobianTimesV(cache, tool)),
                  1e-12);
        // Relative twist derivative, expressed in a moving frame.
        for (BodyOrFrameInChain e : handles()) {
            const BodyOrFrameInChain a{2, -1}, b{last, 0};
            // The twist at each end is expressed in e as it stands at that time, so the difference
            // contains e's own motion, and the bias term has to account for it.
            const Twist expected = (chain.calcRelativeTwist(plus, a, b, e) - chain.calcRelativeTwist(minus, a, b, e)) / (2.0 * h);
            const Twist computed = chain.calcRelativeTwistJacobian(cache, a, b, e) * qdd + chain.calcRelativeTwistDotJacobianTimesV(cache, a, b, e);
            EXPECT_LE(maxAbs(computed - expected), 1e-5) << e.bodyIndex << "," << e.frameIndex;
        }
        // A point fixed in the tool frame, seen from the mid frame, at zero joint acceleration.
        const PositionVector zero = PositionVector::Zero(q.size());
        // With x the point's coordinates, d²x/dt² = J·qdd + dJ/dt·v. Zero acceleration removes the
        // first term, so the second difference can be compared with the bias alone.
        const KinematicsCache cp = at(h, zero), cm = at(-h, zero);
        const BodyOrFrameInChain a{last, 0}, b{3, 1};
        const Eigen::Vector3d x0 = chain.transformPoints(cache, point, a, b);
        const Eigen::Vector3d second = (chain.transformPoints(cp, point, a, b) - 2.0 * x0 + chain.transformPoints(cm, point, a, b)) / (h * h);
        EXPECT_LE(maxAbs(chain.calcTransformPointsDotJacobianTimesV(cache, point, a, b) - second), 1e-5);
        // Every body at once equals one at a time; the world body does not accelerate.
        std::vector<Twist> all(size_t(chain.getNumBodies()));
        // This overload writes one twist per body, the world included, so the buffer needs
        // getNumBodies() entries.
        chain.calcBodySpatialAccelerationInWorld(cache, qdd, all.data(), true);
        for (int i = 0; i < chain.getNumBodies(); ++i)
            EXPECT_LE(maxAbs(all[size_t(i)] - chain.calcBodySpatialAccelerationInWorld(cache, qdd, i)), 1e-14) << i;
        EXPECT_EQ(all[0], Twist::Zero());
        EXPECT_EQ(cache.status, Status::Success);
    }
}

// The matrix has six columns per joint, those of joint i starting at 6·i. The block of one joint
// is checked by rebuilding the chain with that joint's body slightly displaced and differencing
// the pose of the last body.
TEST_P(ChainJacobians, IdentificationMatrixMapsJointOffsets)
{
    std::mt19937 generator(15);
    const PositionVector q = chain.getRandomConfiguration(generator);
    const KinematicsCache cache = chain.doKinematics(q);
    IdentificationMatrix k(6, 6 * Eigen::Index(chain.nq()));
    chain.calcJointOffsetIdentificationMatrix(cache, &k);
    ASSERT_EQ(cache.status, Status::Success);
    Twist delta;
    delta << 0.3, -0.2, 0.5, 0.1, 0.4, -0.6;
    const int joint = 1;
    // Joint numbers and body numbers differ, as the world and fixed bodies have no joint position;
    // this looks up the body that belongs to the joint.
    const int body = chain.activeJointIndex()[joint];
    // Turning body `body` by the small motion exp(t·delta) in its own frame moves the last body with the
    // world twist K_joint·delta.
    auto perturbed = [&](double t) {
        std::vector<test::BodySpec> moved = specs;
        const Isometry motion = cache.bodyInParent[size_t(body)];
        // Removing the fixed transform from the body's pose in its parent leaves the joint's own
        // motion at q. The specs have no entry for the world, so body b is found at b − 1.
        const Isometry inJointFrame = specs[size_t(body - 1)].transform.inverse(Eigen::Isometry) * motion;
        Isometry step = Isometry::Identity();
        step.linear() = Eigen::AngleAxisd(t * delta.head<3>().norm(), delta.head<3>().normalized()).toRotationMatrix();
        // Leaves out the second-order term of the exact exponential. That term is even in t, so it
        // cancels between perturbed(kH) and perturbed(-kH).
        step.translation() = t * delta.tail<3>();
        // Chosen so that the fixed transform followed by the joint motion at q gives motion·step:
        // the inverse at the end cancels the joint motion, and the step acts in the body's own
        // frame.
        moved[size_t(body - 1)].transform = motion * step * inJointFrame.inverse(Eigen::Isometry);
        const RigidBodyChain c = test::makeChain(moved);
        return c.doKinematics(q).bodyInWorld[size_t(last)];
    };
    const Twist twist = differenceTwist(perturbed(kH), perturbed(-kH), cache.bodyInWorld[size_t(last)], kH);
    EXPECT_LE(maxAbs(twist - k.middleCols<6>(6 * joint) * delta), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Chains, ChainJacobians, ::testing::Values(0, 1, 2));

// world, link_0 fixed, link_1 and link_2 revolute about z; frame "f" on link_2.
RigidBodyChain twoJointChain()
{
    // The world is body 0, so link_0, link_1 and link_2 become bodies 1, 2 and 3. The handles in
    // the tests below rely on this order, and the chain has two joint positions.
    RigidBodyChain chain;
    chain.addRigidBody(Joint(-1, JointType::Fixed, NoAxis, test::makeTransform(0, 0, 0.2, 0, 0, 0), false), "link_0");
    chain.addRigidBody(Joint(0, JointType::Revolute, RotationZ, Isometry::Identity(), false), "link_1");
    chain.addRigidBody(Joint(1, JointType::Revolute, RotationZ, test::makeTransform(0.5, 0, 0, 0.3, 0, 0), false), "link_2");
    chain.addFrame(RigidBodyFrame("f", 3, test::makeTransform(0.1, 0.2, 0.3, 0.4, 0.5, 0.6), -1));
    return chain;
}

PositionVector two(double a, double b)
{
    PositionVector v(2);
    v << a, b;
    return v;
}

// The identities are compared with EXPECT_EQ, hence exactly: swapping a and b must only flip the
// sign, and a world argument must give the same numbers as the dedicated world-relative call.
TEST(RigidBodyChain, RelativeJacobianIdentities)
{
    const RigidBodyChain chain = twoJointChain();
    const KinematicsCache cache = chain.doKinematics(two(0.3, -0.4));
    const BodyOrFrameInChain world = chain.worldBody(), l1{2, -1}, l2{3, -1}, f{3, 0};
    EXPECT_EQ(chain.calcRelativeTwistJacobian(cache, l2, l2, f), TwistJacobian::Zero(6, 2));
    EXPECT_EQ(chain.calcRelativeTwistJacobian(cache, l1, l2, world), -chain.calcRelativeTwistJacobian(cache, l2, l1, world));
    EXPECT_EQ(chain.calcRelativeTwistJacobian(cache, world, l2, world), chain.calcTwistRelativeToWorldJacobian(cache, l2, world));
    EXPECT_EQ(chain.calcRelativeTwistJacobian(cache, l2, world, world), -chain.calcTwistRelativeToWorldJacobian(cache, l2, world));
    const TwistJacobian j = chain.calcRelativeTwistJacobian(cache, l1, l2, world);
    // The first joint carries link_1 and link_2 alike, so it adds nothing to their relative
    // motion; what is left is the second joint's twist in the world.
    EXPECT_EQ(j.col(0), Twist::Zero());
    EXPECT_EQ(j.col(1), cache.jointTwistInWorld.col(1));
    // Frame f is fixed to link_2, so as the moving side it is interchangeable with the body. As
    // the expression frame it is not, because f is offset and rotated against link_2, which the
    // next check confirms.
    EXPECT_EQ(chain.calcRelativeTwistJacobian(cache, l1, f, world), j);
    EXPECT_GT(maxAbs(chain.calcRelativeTwistJacobian(cache, l1, l2, f) - chain.calcRelativeTwistJacobian(cache, l1, l2, l2)), 1e-3);
    EXPECT_EQ(cache.status, Status::Success);

    // A point given for a frame handle is taken in its body's coordinates.
    PointJacobian toWorld(3, 2);
    Eigen::Vector3d pointInWorld;
    const Eigen::Vector3d point(0.1, 0.0, 0.2);
    chain.calcTransform3DPointToWorldJacobian(cache, point, f, &toWorld, &pointInWorld);
    EXPECT_LE(maxAbs(pointInWorld - cache.bodyInWorld[3] * point), 1e-15);
    const PointJacobian viaBody = chain.calcTransformPoint3DJacobian(cache, point, l2, world);
    EXPECT_LE(maxAbs(toWorld - viaBody), 1e-15);
    // This call, in contrast, does take the point in the frame's own coordinates, so the same
    // numbers under f and under link_2 mean different points.
    EXPECT_GT(maxAbs(chain.calcTransformPoint3DJacobian(cache, point, f, world) - viaBody), 1e-3);
}

// Pins which status each misuse leaves in the cache, and that a failed cache stays unusable.
TEST(RigidBodyChain, JacobianFailuresAreReported)
{
    const RigidBodyChain chain = twoJointChain();
    const PositionVector q = two(0.3, -0.4);
    auto fresh = [&] { return chain.doKinematics(q); };
    struct Case
    {
        const char* what;
        std::function<void(const KinematicsCache&)> call;
        Status status;
    };
    // The limits follow from the chain: bodies run from 0 to 3, so 4 is the first index out of
    // range; two joints make 3 Jacobian columns wrong; and the identification matrix needs 6·2 =
    // 12 columns, so 11 is rejected.
    const std::vector<Case> cases = {
        {"wrong column count",
         [&](const KinematicsCache& c) {
             TwistJacobian j(6, 3);
             chain.calcRelativeTwistJacobian(c, {2, -1}, {3, -1}, {0, -1}, &j);
         },
         Status::InvalidArgument},
        {"missing output", [&](const KinematicsCache& c) { chain.calcTwistRelativeToWorldJacobian(c, {3, -1}, {0, -1}, nullptr); },
         Status::InvalidArgument},
        {"body past the last", [&](const KinematicsCache& c) { chain.calcRelativeTwistJacobian(c, {2, -1}, {4, -1}, {0, -1}); },
         Status::IndexOutOfRange},
        {"world-relative past the last", [&](const KinematicsCache& c) { chain.calcTwistRelativeToWorldJacobian(c, {9, -1}, {0, -1}); },
         Status::IndexOutOfRange},
        {"hybrid past the last", [&](const KinematicsCache& c) { chain.calcAngularTranslationalVelocityInWorldFrameJacobian(c, 4); },
         Status::IndexOutOfRange},
        {"bad frame number", [&](const KinematicsCache& c) { chain.calcRelativeTwistJacobian(c, {2, -1}, {3, 5}, {0, -1}); },
         Status::InvalidArgument},
        {"velocity without velocities", [&](const KinematicsCache& c) { chain.calcAngularVelocityInWorldFrame(c, 3); }, Status::NotCached},
        {"velocity past the last", [&](const KinematicsCache& c) { chain.calcAngularTranslationalVelocityInWorldFrame(c, 4); },
         Status::IndexOutOfRange},
        {"relative twist without velocities", [&](const KinematicsCache& c) { chain.calcRelativeTwist(c, {2, -1}, {3, -1}, {0, -1}); },
         Status::InvalidCache},
        {"acceleration without bias", [&](const KinematicsCache& c) { chain.calcBodySpatialAccelerationInWorld(c, q, 3); },
         Status::InvalidCache},
        {"identification of 6nq - 1 columns",
         [&](const KinematicsCache& c) {
             IdentificationMatrix k(6, 11);
             chain.calcJointOffsetIdentificationMatrix(c, &k);
         },
         Status::InvalidArgument},
        {"point to world past the last",
         [&](const KinematicsCache& c) {
             PointJacobian j(3, 2);
             chain.calcTransform3DPointToWorldJacobian(c, Eigen::Vector3d::Zero(), {7, -1}, &j, nullptr);
         },
         Status::IndexOutOfRange},
    };
    for (const Case& c : cases) {
        // A new cache per case, because a failure persists in the cache and would hide the status
        // of the next case.
        const KinematicsCache cache = fresh();
        c.call(cache);
        EXPECT_EQ(cache.status, c.status) << c.what;
    }

    KinematicsCache withBias = chain.makeKinematicsCache();
    withBias.initialize(q, two(1.0, 2.0));
    chain.doKinematics(withBias, true);
    ASSERT_EQ(withBias.status, Status::Success);
    // The world body's acceleration is zero whatever the joint accelerations are.
    EXPECT_EQ(chain.calcBodySpatialAccelerationInWorld(withBias, two(5.0, 6.0), 0), Twist::Zero());
    // Three accelerations for two joints. The cache itself is valid, so the status must name the
    // argument as the cause.
    chain.calcBodySpatialAccelerationInWorld(withBias, PositionVector::Zero(3), 3);
    EXPECT_EQ(withBias.status, Status::InvalidArgument);
    // Initialising again clears the failure, so that the next call is judged on its own wrong
    // size, one acceleration for two joints.
    withBias.initialize(q, two(1.0, 2.0));
    chain.doKinematics(withBias, true);
    std::vector<Twist> out(4);
    chain.calcBodySpatialAccelerationInWorld(withBias, PositionVector::Zero(1), out.data(), true);
    EXPECT_EQ(withBias.status, Status::InvalidArgument);
    // Once failed, the cache is refused until the next initialisation.
    chain.calcBodySpatialAccelerationInWorld(withBias, two(0.0, 0.0), out.data(), true);
    EXPECT_EQ(withBias.status, Status::InvalidCache);
    // A default-constructed cache has not been through doKinematics; the by-value call answers
    // with a matrix of no columns.
    EXPECT_EQ(chain.calcTransformPoint3DJacobian(KinematicsCache(), Eigen::Vector3d::Zero(), {3, -1}, {0, -1}).cols(), 0);
}

} // namespace
} // namespace orvo::kinematics
