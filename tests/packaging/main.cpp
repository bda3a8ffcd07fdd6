/*
 * Builds a pose product, a two-number Jps and a one-joint chain through the installed headers and
 * returns 0 when the count, the y position and the computed slider position are as expected,
 * otherwise 1.
 */
#include <orvo/jps.h>
#include <orvo/rigid_body_chain.h>
#include <orvo/value_operators.h>

int main()
{
    const orvo::Jps jps{0.5, -0.25};
    const orvo::Pose pose = orvo::Pose(orvo::OVector3d(1, 0, 0)) * orvo::Pose(orvo::OVector3d(0, 1, 0));
    // A one-joint chain through the installed headers (Eigen and Boost come with the package).
    orvo::kinematics::RigidBodyChain chain;
    chain.addRigidBody(orvo::kinematics::Joint(0, orvo::kinematics::JointType::Prismatic, orvo::kinematics::TranslationX,
                                               orvo::kinematics::Isometry::Identity(), false),
                       "slider", -1.0, 1.0);
    orvo::kinematics::PositionVector q(1);
    q << 0.75;
    const orvo::kinematics::KinematicsCache cache = chain.doKinematics(q);
    // 0.75 is exact in binary and lies within the limits of -1 to 1, so the position can be
    // compared with ==.
    const bool chainOk = cache.status == orvo::kinematics::KinematicCalculationStatus::Success &&
                         chain.calcPoseInWorldFrame(cache, 1).translation().x() == 0.75;
    return jps.count() == 2 && pose.position().y() == 1.0 && chainOk ? 0 : 1;
}
