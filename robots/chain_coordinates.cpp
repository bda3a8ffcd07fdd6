/*
 * Builds the chain of a serial arm body by body in joint order, so that body k + 1 is the one
 * joint k moves.
 */
#include "chain_coordinates.h"

#include <string>

#include "kinematics/to_kinematics_joint.h"

namespace orvo {

kinematics::RigidBodyChain createSerialChain(const std::vector<RobotJoint>& joints, const Pose& base,
                                             const Pose& flange, int unbounded)
{
    kinematics::RigidBodyChain chain;
    chain.addRigidBody(kinematics::Joint(-1, kinematics::JointType::Fixed, kinematics::NoAxis, base.toAffineEigen(), false),
                       "link_0");
    for (size_t k = 0; k < joints.size(); ++k) {
        const RobotJoint& joint = joints[k];
        const std::string name = "link_" + std::to_string(k + 1);
        const kinematics::Joint chainJoint = kinematics::toKinematicsJoint(joint, int(k));
        // An unbounded of -1 matches no k, so each joint then gets its soft limits.
        if (int(k) == unbounded)
            chain.addRigidBody(chainJoint, name);
        else
            chain.addRigidBody(chainJoint, name, joint.softLimit.lower, joint.softLimit.upper);
    }
    // Counted after the loop: six joints make seven bodies, so the flange sits on body 6,
    // "link_6". Without joints it sits on the base.
    chain.addFrame(kinematics::RigidBodyFrame("flange_frame", chain.getNumBodies() - 1, flange.toAffineEigen(), -1));
    return chain;
}

} // namespace orvo
