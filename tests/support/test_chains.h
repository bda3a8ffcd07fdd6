#pragma once

#include <string>
#include <vector>

#include <Eigen/Geometry>
#include <kdl/chain.hpp>
#include <kdl/frames.hpp>
#include <kdl/jntarray.hpp>

#include <orvo/rigid_body_chain.h>

namespace orvo::test {

// Rigid-body chains of the chain tests and benchmarks, each also built for KDL as an independent
// evaluation. Link with orocos-kdl.

/// One body of a test chain: its joint frame in the parent and its motion.
struct BodySpec
{
    kinematics::JointType type;
    int axis;
    bool reversed;
    Eigen::Isometry3d transform;
};

inline Eigen::Isometry3d makeTransform(double x, double y, double z, double rx, double ry, double rz)
{
    Eigen::Isometry3d t = Eigen::Isometry3d::Identity();
    t.translation() = Eigen::Vector3d(x, y, z);
    t.linear() = (Eigen::AngleAxisd(rz, Eigen::Vector3d::UnitZ()) * Eigen::AngleAxisd(ry, Eigen::Vector3d::UnitY()) *
                  Eigen::AngleAxisd(rx, Eigen::Vector3d::UnitX()))
                     .toRotationMatrix();
    return t;
}

/// A six-joint arm: fixed base, then revolute z, y, y, x, y, x with offsets and tilted frames.
inline std::vector<BodySpec> sixJointSpecs()
{
    using kinematics::JointType;
    return {{JointType::Fixed, -1, false, makeTransform(0.1, -0.05, 0.2, 0.0, 0.0, 0.3)},
            {JointType::Revolute, 2, false, makeTransform(0.0, 0.0, 0.25, 0.0, 0.0, 0.0)},
            {JointType::Revolute, 1, false, makeTransform(0.15, 0.0, 0.2, 0.1, 0.0, 0.0)},
            {JointType::Revolute, 1, true, makeTransform(0.0, 0.02, 0.6, 0.0, 0.0, 0.0)},
            {JointType::Revolute, 0, false, makeTransform(0.1, 0.0, 0.12, 0.0, 0.2, 0.0)},
            {JointType::Revolute, 1, false, makeTransform(0.55, 0.0, 0.0, 0.0, 0.0, 0.0)},
            {JointType::Revolute, 0, true, makeTransform(0.1, 0.0, 0.0, 0.0, 0.0, 0.0)}};
}

/// A seven-joint arm on a fixed base: nine bodies with the world body, a cache's capacity.
inline std::vector<BodySpec> sevenJointSpecs()
{
    using kinematics::JointType;
    return {{JointType::Fixed, -1, false, makeTransform(0.0, 0.0, 0.1, 0.0, 0.0, 0.0)},
            {JointType::Revolute, 2, false, makeTransform(0.0, 0.0, 0.2, 0.0, 0.0, 0.0)},
            {JointType::Revolute, 1, false, makeTransform(0.0, 0.0, 0.1, 0.0, 0.0, 0.0)},
            {JointType::Revolute, 2, true, makeTransform(0.0, 0.0, 0.3, 0.0, 0.0, 0.0)},
            {JointType::Revolute, 1, false, makeTransform(0.05, 0.0, 0.1, 0.0, 0.0, 0.0)},
            {JointType::Revolute, 2, false, makeTransform(-0.05, 0.0, 0.3, 0.0, 0.0, 0.0)},
            {JointType::Revolute, 1, false, makeTransform(0.0, 0.0, 0.1, 0.0, 0.0, 0.0)},
            {JointType::Revolute, 2, false, makeTransform(0.0, 0.08, 0.1, 0.3, 0.0, 0.0)}};
}

/// A gantry-like chain: prismatic x, y (reversed), z, then revolute z and a tilted revolute x.
inline std::vector<BodySpec> prismaticSpecs()
{
    using kinematics::JointType;
    return {{JointType::Prismatic, 3, false, makeTransform(0.5, 0.0, 1.0, 0.0, 0.0, 0.2)},
            {JointType::Prismatic, 4, true, makeTransform(0.0, 0.1, 0.0, 0.0, 0.0, 0.0)},
            {JointType::Prismatic, 5, false, makeTransform(0.0, 0.0, -0.2, 0.3, 0.0, 0.0)},
            {JointType::Revolute, 2, false, makeTransform(0.0, 0.0, -0.1, 0.0, 0.0, 0.0)},
            {JointType::Revolute, 0, false, makeTransform(0.05, 0.0, -0.1, 0.0, 0.4, 0.0)}};
}

/// The chain of @p specs, each moving joint bounded by (-2, 3) (metres or radians), with the frame
/// "tool" on the last body.
inline kinematics::RigidBodyChain makeChain(const std::vector<BodySpec>& specs)
{
    kinematics::RigidBodyChain chain;
    int k = 0;
    for (size_t i = 0; i < specs.size(); ++i) {
        const BodySpec& s = specs[i];
        const bool moving = s.type != kinematics::JointType::Fixed;
        chain.addRigidBody(kinematics::Joint(moving ? k : -1, s.type, s.axis, s.transform, s.reversed), "body_" + std::to_string(i + 1),
                           -2.0, 3.0);
        k += moving ? 1 : 0;
    }
    chain.addFrame(kinematics::RigidBodyFrame("tool", chain.getNumBodies() - 1, makeTransform(0.0, 0.03, 0.07, 0.2, -0.1, 0.4), -1));
    return chain;
}

inline KDL::Frame toKdl(const Eigen::Isometry3d& t)
{
    const Eigen::Matrix3d& r = t.linear();
    return KDL::Frame(KDL::Rotation(r(0, 0), r(0, 1), r(0, 2), r(1, 0), r(1, 1), r(1, 2), r(2, 0), r(2, 1), r(2, 2)),
                      KDL::Vector(t.translation().x(), t.translation().y(), t.translation().z()));
}

inline Eigen::Isometry3d fromKdl(const KDL::Frame& f)
{
    Eigen::Isometry3d t = Eigen::Isometry3d::Identity();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            t.linear()(r, c) = f.M(r, c);
        t.translation()[r] = f.p(r);
    }
    return t;
}

inline KDL::Joint kdlJoint(const BodySpec& s)
{
    static const KDL::Joint::JointType types[] = {KDL::Joint::RotX,   KDL::Joint::RotY,   KDL::Joint::RotZ,
                                                  KDL::Joint::TransX, KDL::Joint::TransY, KDL::Joint::TransZ};
    if (s.type == kinematics::JointType::Fixed)
        return KDL::Joint(KDL::Joint::None);
    return KDL::Joint(types[s.axis], s.reversed ? -1.0 : 1.0);
}

/// Two KDL segments per body, the joint frame then the motion, so that the pose after segment
/// 2·i is the world pose of body i.
inline KDL::Chain makeKdlChainPerBody(const std::vector<BodySpec>& specs)
{
    KDL::Chain chain;
    for (const BodySpec& s : specs) {
        chain.addSegment(KDL::Segment(KDL::Joint(KDL::Joint::None), toKdl(s.transform)));
        chain.addSegment(KDL::Segment(kdlJoint(s), KDL::Frame::Identity()));
    }
    return chain;
}

/// The compact KDL form of a chain and its frame @p tip: one segment per joint, each turning first and
/// then moving to the next joint frame (KDL's fastest form); fixed bodies fold into the segment before.
inline KDL::Chain makeKdlChain(const std::vector<BodySpec>& specs, const Eigen::Isometry3d& tip)
{
    KDL::Chain chain;
    Eigen::Isometry3d pending = Eigen::Isometry3d::Identity();
    KDL::Joint joint(KDL::Joint::None);
    bool first = true;
    for (const BodySpec& s : specs) {
        pending = pending * s.transform;
        if (s.type == kinematics::JointType::Fixed)
            continue;
        chain.addSegment(KDL::Segment(first ? KDL::Joint(KDL::Joint::None) : joint, toKdl(pending)));
        first = false;
        joint = kdlJoint(s);
        pending.setIdentity();
    }
    chain.addSegment(KDL::Segment(joint, toKdl(pending * tip)));
    return chain;
}

/// The bodies of @p chain after the world body as specs.
inline std::vector<BodySpec> specsOf(const kinematics::RigidBodyChain& chain)
{
    std::vector<BodySpec> specs;
    for (int i = 1; i < chain.getNumBodies(); ++i) {
        const kinematics::Joint& j = chain.getRigidBody(i).joint;
        specs.push_back({j.type, j.axis, bool(j.reversed), j.transform});
    }
    return specs;
}

inline KDL::JntArray toKdl(const kinematics::PositionVector& q)
{
    KDL::JntArray a(static_cast<unsigned>(q.size()));
    for (Eigen::Index i = 0; i < q.size(); ++i)
        a(static_cast<unsigned>(i)) = q[i];
    return a;
}

} // namespace orvo::test
