#pragma once

#include <memory>
#include <string>
#include <vector>

#include <orvo/jps_to_q.h>
#include <orvo/manipulator.h>
#include <orvo/robot_dynamic_limit.h>

#include "support/test_chains.h"

namespace orvo::test {

// Manipulators of the numerical IK tests and benchmarks.

inline RobotDynamicLimit uncoupledLimit(size_t dof)
{
    return RobotDynamicLimit(CoupledType::NoCoupling, RangeF(-1, 1), RangeF(-1, 1), std::vector<unsigned char>(dof, 0), Jps(uint8_t(dof), 0.0));
}

inline kinematics::internal::JpsToQ identityJpsToQ(int n)
{
    kinematics::internal::JpsToQ map(n, n);
    map.jpsScale.fill(1.0);
    return map;
}

/// A manipulator of @p chain with one coordinate per joint and soft limits [@p lower, @p upper].
inline std::shared_ptr<const kinematics::Manipulator> makeManipulator(const kinematics::RigidBodyChain& chain, double lower, double upper)
{
    const int n = int(chain.nq());
    return std::make_shared<const kinematics::Manipulator>(chain, identityJpsToQ(n), uncoupledLimit(size_t(n)),
                                                           std::vector<RangeF>(size_t(n), RangeF(lower, upper)));
}

/// The six-joint test chain of test_chains.h, joints within ±pi.
inline std::shared_ptr<const kinematics::Manipulator> sixJointManipulator()
{
    return makeManipulator(makeChain(sixJointSpecs()), -M_PI, M_PI);
}

/// The seven-joint chain (nine bodies), joints within ±pi.
inline std::shared_ptr<const kinematics::Manipulator> sevenJointManipulator()
{
    return makeManipulator(makeChain(sevenJointSpecs()), -M_PI, M_PI);
}

/// A UR5-like arm from modified DH rows Tx(a)·Rx(alpha)·Tz(d)·Rz(theta), each axis slightly shifted and
/// tilted as a calibrated arm's, joints within ±2pi; the flange frame sits on the last body.
inline std::shared_ptr<const kinematics::Manipulator> urLikeManipulator()
{
    struct Row
    {
        double a, alpha, d, theta;
    };
    const std::vector<Row> rows = {{0.0, 0.0, 0.089159, 0.0},          {0.0002, M_PI / 2 + 0.001, 0.0, -0.0007},
                                   {-0.425, 0.0005, 0.0003, 0.001},    {-0.39225, -0.0004, 0.10915, 0.0002},
                                   {0.0001, M_PI / 2 - 0.0008, 0.09465, 0.0}, {-0.0002, -M_PI / 2 + 0.0006, 0.0823, 0.0009}};
    kinematics::RigidBodyChain chain;
    chain.addRigidBody(kinematics::Joint(), "link_0");
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        const Eigen::Isometry3d t = Eigen::Translation3d(r.a, 0, 0) * Eigen::AngleAxisd(r.alpha, Eigen::Vector3d::UnitX()) *
                                    Eigen::Translation3d(0, 0, r.d) * Eigen::AngleAxisd(r.theta, Eigen::Vector3d::UnitZ());
        chain.addRigidBody(kinematics::Joint(int(i), kinematics::JointType::Revolute, kinematics::RotationZ, t, false),
                           "link_" + std::to_string(i + 1), -2 * M_PI, 2 * M_PI);
    }
    chain.addFrame(kinematics::RigidBodyFrame("flange_frame", chain.getNumBodies() - 1, Eigen::Isometry3d::Identity(), -1));
    return makeManipulator(chain, -2 * M_PI, 2 * M_PI);
}

/// A palletizer-like arm: four joints (z, y, y, z) and a fifth, passive coordinate -(J2 + J3) that keeps
/// the flange level; joints within ±pi (the map has 5 coordinates for 4 joint values).
inline std::shared_ptr<const kinematics::Manipulator> palletizerLikeManipulator()
{
    using kinematics::Joint;
    using kinematics::JointType;
    kinematics::RigidBodyChain chain;
    chain.addRigidBody(Joint(), "link_0");
    chain.addRigidBody(Joint(0, JointType::Revolute, kinematics::RotationZ, makeTransform(0, 0, 0.5, 0, 0, 0), false), "j1");
    chain.addRigidBody(Joint(1, JointType::Revolute, kinematics::RotationY, makeTransform(0.2, 0, 0.3, 0, 0, 0), false), "j2");
    chain.addRigidBody(Joint(2, JointType::Revolute, kinematics::RotationY, makeTransform(0, 0, 0.9, 0, 0, 0), false), "j3");
    chain.addRigidBody(Joint(3, JointType::Revolute, kinematics::RotationY, makeTransform(1.0, 0, 0, 0, 0, 0), false), "passive");
    chain.addRigidBody(Joint(4, JointType::Revolute, kinematics::RotationZ, makeTransform(0.2, 0, -0.2, 0, 0, 0), false), "j4");
    chain.addFrame(kinematics::RigidBodyFrame("flange_frame", chain.getNumBodies() - 1, Eigen::Isometry3d::Identity(), -1));
    kinematics::internal::JpsToQ map(5, 4);
    map.jpsScale = {1.0, 1.0, 1.0, 0.0, 0.0, 0.0, 0.0};
    map.terms.push_back({3, 1, -1.0});
    map.terms.push_back({3, 2, -1.0});
    map.terms.push_back({4, 3, 1.0});
    return std::make_shared<const kinematics::Manipulator>(chain, map, uncoupledLimit(4), std::vector<RangeF>(4, RangeF(-M_PI, M_PI)));
}

/// The handle of a manipulator's flange frame (frame 0).
inline kinematics::BodyOrFrameInChain flangeOf(const kinematics::Manipulator& manipulator)
{
    const kinematics::RigidBodyFrame& frame = manipulator.chain().rigidFrame(0);
    return {frame.bodyIndex, frame.frameIndex};
}

} // namespace orvo::test
