/*
 * Translates a robot model into a kinematic chain, and wraps that chain with the joint coupling,
 * dynamic limits and soft limits into a manipulator. Both methods walk the joints in the same
 * order, so entry i of the limits and chain coordinate i mean the same joint.
 */
#include <orvo/robot_kinematics.h>

#include <string>

#include <orvo/manipulator.h>
#include <orvo/rigid_body_chain.h>

#include "kinematics/to_kinematics_joint.h"

namespace orvo {

// Chain coordinate i is the model's own angle of joint i (after decoupling), so the flange frame at
// convertToQ(jps) is calcFlangeFk(jps).
kinematics::RigidBodyChain RobotKinematics::createRigidBodyChain() const
{
    kinematics::RigidBodyChain chain;
    chain.addRigidBody(kinematics::Joint(-1, kinematics::JointType::Fixed, kinematics::NoAxis,
                                         basePoseInRobotFrame().toAffineEigen(), false),
                       "link_0");
    for (size_t k = 0; k < joints().size(); ++k) {
        const RobotJoint& joint = joints()[k];
        // The base link is fixed and takes no coordinate, so k matches the count of active joints
        // that addRigidBody() demands.
        chain.addRigidBody(kinematics::toKinematicsJoint(joint, int(k)), "link_" + std::to_string(k + 1), joint.softLimit.lower,
                           joint.softLimit.upper);
    }
    // Must follow the loop, so that the last body is the last link; addFrame() replaces the -1
    // with the real index.
    chain.addFrame(kinematics::RigidBodyFrame("flange_frame", chain.getNumBodies() - 1, flangeInLastJoint().toAffineEigen(), -1));
    return chain;
}

kinematics::Manipulator RobotKinematics::createManipulator() const
{
    std::vector<RangeF> limits;
    limits.reserve(joints().size());
    for (const RobotJoint& joint : joints())
        limits.push_back(joint.softLimit);
    return kinematics::Manipulator(createRigidBodyChain(), calcJpsToQ(), robotDynamicLimit(), std::move(limits));
}

} // namespace orvo
