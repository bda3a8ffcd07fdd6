/*
 * Exercises Manipulator as the link between joint values (Jps) and the coordinates q of a
 * RigidBodyChain. Small builders supply a chain of z joints, a map that copies values one to one
 * and equal limits, and the tests then spoil or extend one part at a time. A JpsToQ map scales
 * joint values and adds extra terms. The same map has to govern conversion, Jacobians and the
 * cache from which the chain computes poses.
 */
#include <orvo/manipulator.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include <gtest/gtest.h>

#include "support/six_axis_arm.h"

namespace orvo::kinematics {
namespace {

// world, then one revolute z body per joint, frame "flange" on the last.
RigidBodyChain zChain(int joints)
{
    RigidBodyChain chain;
    for (int k = 0; k < joints; ++k)
        chain.addRigidBody(Joint(k, JointType::Revolute, RotationZ, Isometry(Eigen::Translation3d(0.1, 0.0, 0.0)), false),
                           "link_" + std::to_string(k + 1));
    // The frame sits on the body added last, so it has to be added after the loop. For six joints
    // the bodies are 0 to 6 and the flange goes on 6.
    chain.addFrame(RigidBodyFrame("flange", chain.getNumBodies() - 1, Isometry::Identity(), -1));
    return chain;
}

RobotDynamicLimit noCoupling()
{
    return RobotDynamicLimit(CoupledType::NoCoupling, RangeF(-1, 1), RangeF(-1, 1), std::vector<unsigned char>(6, 0), Jps(6, 0.0));
}

internal::JpsToQ identityMap(int n)
{
    internal::JpsToQ map(n, n);
    map.jpsScale.fill(1.0);
    return map;
}

std::vector<RangeF> limits(size_t n)
{
    return std::vector<RangeF>(n, RangeF(-1.0, 2.0));
}

TEST(Manipulator, RefusesMapsThatDoNotFit)
{
    EXPECT_NO_THROW(Manipulator(zChain(6), identityMap(6), noCoupling(), limits(6)));
    internal::JpsToQ badTerm = identityMap(6);
    // A term reads {q index, joint value index, factor}. With six of each the valid indices are 0
    // to 5, so q index 6 is one past the end, and the -1 below is before the start.
    badTerm.terms.push_back({6, 1, 1.0});
    internal::JpsToQ badJoint = identityMap(6);
    badJoint.terms.push_back({2, -1, 1.0});
    RigidBodyChain noFrame;
    for (int k = 0; k < 6; ++k)
        noFrame.addRigidBody(Joint(k, JointType::Revolute, RotationZ, Isometry::Identity(), false), "l");
    EXPECT_THROW(Manipulator(zChain(6), identityMap(5), noCoupling(), limits(6)), std::invalid_argument);
    EXPECT_THROW(Manipulator(zChain(6), identityMap(6), noCoupling(), limits(5)), std::invalid_argument);
    EXPECT_THROW(Manipulator(zChain(6), badTerm, noCoupling(), limits(6)), std::invalid_argument);
    EXPECT_THROW(Manipulator(zChain(6), badJoint, noCoupling(), limits(6)), std::invalid_argument);
    EXPECT_THROW(Manipulator(noFrame, identityMap(6), noCoupling(), limits(6)), std::invalid_argument);
    // Too many limits for the joints is a length_error rather than invalid_argument, and its text
    // carries the full count: "resize8", "resize256". The count 256 would read 0 if it were cut to
    // eight bits.
    for (size_t n : {size_t(8), size_t(256)}) {
        try {
            Manipulator(zChain(7), identityMap(7), noCoupling(), limits(n));
            ADD_FAILURE() << n << " limits accepted";
        } catch (const std::length_error& e) {
            EXPECT_STREQ(e.what(), ("resize" + std::to_string(n)).c_str());
        }
    }
    EXPECT_EQ(Manipulator(zChain(7), identityMap(7), noCoupling(), limits(7)).dof(), 7u);
}

TEST(Manipulator, SoftLimitTest)
{
    const Manipulator m(zChain(6), identityMap(6), noCoupling(), limits(6));
    // This is 2 to the power -23. The cases below put the tolerance at the upper bound between
    // half of it, which passes, and the whole, which fails.
    const double eps = 1.1920928955078125e-07;
    struct Case
    {
        Jps jps;
        bool passes;
    };
    // Limits are [-1, 2]. Vectors shorter than the six joints are judged on the values they have,
    // so an empty one passes, while a seventh value or a NaN fails.
    const std::vector<Case> cases = {{Jps{-1.0 - 1e-8}, true},
                                     {Jps{0, 2.0 + eps}, false},
                                     {Jps{0, 2.0 + 0.5 * eps}, true},
                                     {Jps{0, 0, std::nan("")}, false},
                                     {Jps(), true},
                                     {Jps(6, 0.5), true},
                                     {Jps(7, 0.5), false}};
    for (const Case& c : cases) {
        EXPECT_EQ(m.isJpsInSoftLimit(c.jps), c.passes) << c.jps.toString();
        EXPECT_EQ(m.isJpsInLimits(c.jps), c.passes) << c.jps.toString();
    }
}

TEST(Manipulator, ConvertsThroughTheMap)
{
    internal::JpsToQ map = identityMap(6);
    map.jpsScale[4] = 2.0;
    map.terms.push_back({2, 1, -1.0});
    map.terms.push_back({3, 5, 0.5});
    const Manipulator m(zChain(6), map, noCoupling(), limits(6));
    const Jps jps{1, 2, 3, 4, 5, 6, 7};
    // q2 = 3 - 2 = 1 through the first term, q3 = 4 + 0.5 * 6 = 7 through the second, and q4 = 2 *
    // 5 = 10 through the scale.
    const PositionVector q = m.convertToQ(jps); // the seventh value has no joint
    EXPECT_EQ(q, (PositionVector(6) << 1, 2, 1, 7, 10, 6).finished());
    // Missing values count 0.
    EXPECT_EQ(m.convertToQ(Jps{1, 2}), (PositionVector(6) << 1, 2, -2, 0, 0, 0).finished());

    SmallJacobian j = SmallJacobian::Zero(2, 6);
    j.row(0).setLinSpaced(6, 1.0, 6.0);
    // The second row depends on q3 alone, so its result shows where that one column goes: 1 to
    // joint value 3 and 0.5 to joint value 5.
    j(1, 3) = 1.0;
    const SmallJacobian r = m.convertJacobianToJpsSpace(j);
    ASSERT_EQ(r.cols(), 6);
    // dq/djps: q2 gets -jps1, q3 gets 0.5 jps5, q4 = 2 jps4.
    EXPECT_EQ(r.row(0), (Eigen::RowVectorXd(6) << 1, 2 - 3, 3, 4, 10, 6 + 0.5 * 4).finished());
    EXPECT_EQ(r.row(1), (Eigen::RowVectorXd(6) << 0, 0, 0, 1, 0, 0.5).finished());
}

TEST(Manipulator, CachesThroughTheMap)
{
    internal::JpsToQ map = identityMap(2);
    map.terms.push_back({1, 0, -1.0});
    const Manipulator m(zChain(2), map, noCoupling(), limits(2));
    KinematicsCache cache = m.chain().makeKinematicsCache();
    // This puts mapped values into the cache, q1 = 0.5 - 0.3 = 0.2. Poses can be read after
    // doKinematics has run on that cache.
    m.initialize(Jps{0.3, 0.5}, cache);
    EXPECT_EQ(cache.status, KinematicCalculationStatus::Success);
    EXPECT_EQ(cache.q, (PositionVector(2) << 0.3, 0.2).finished());
    m.chain().doKinematics(cache, false);
    EXPECT_LE((m.chain().calcPoseInWorldFrame(cache, m.chain().rigidFrame(0)).matrix() - m.calcFlangeFk(Jps{0.3, 0.5}).matrix())
                  .cwiseAbs()
                  .maxCoeff(),
              1e-15);
}

} // namespace
} // namespace orvo::kinematics
