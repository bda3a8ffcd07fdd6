#pragma once

#include <vector>

#include <kdl/chain.hpp>
#include <kdl/frames.hpp>

#include <orvo/robot_kinematics.h>

namespace orvo::test {

inline KDL::Frame toKdl(const Pose& pose)
{
    const OQuaternion& q = pose.orientation();
    const OVector3d& p = pose.position();
    return KDL::Frame(KDL::Rotation::Quaternion(q.x(), q.y(), q.z(), q.w()), KDL::Vector(p.x(), p.y(), p.z()));
}

inline Pose fromKdl(const KDL::Frame& frame)
{
    double x, y, z, w;
    frame.M.GetQuaternion(x, y, z, w);
    return Pose(OVector3d(frame.p.x(), frame.p.y(), frame.p.z()), OQuaternion(w, x, y, z));
}

/// The same revolute chain for KDL: a fixed segment to the first joint's origin (base pose included),
/// then per joint a segment that turns about the joint axis and ends at the next joint's origin, the
/// last one at the flange.
inline KDL::Chain toKdlChain(const std::vector<RobotJoint>& joints, const Pose& base, const Pose& flangeInLastJoint)
{
    KDL::Chain chain;
    chain.addSegment(KDL::Segment(KDL::Joint(KDL::Joint::None), toKdl(base * joints.front().origin)));
    for (size_t i = 0; i < joints.size(); ++i) {
        const OVector3d& a = joints[i].axis;
        const Pose tip = i + 1 < joints.size() ? joints[i + 1].origin : flangeInLastJoint;
        chain.addSegment(KDL::Segment(KDL::Joint("", KDL::Vector::Zero(), KDL::Vector(a.x(), a.y(), a.z()), KDL::Joint::RotAxis),
                                      toKdl(tip)));
    }
    return chain;
}

} // namespace orvo::test
