#include <orvo/robot_kinematics.h>

#include <algorithm>

namespace orvo {

namespace {

// Never more joints than the list holds, whatever the joint count says.
size_t jointLoopCount(uint8_t dof, const std::vector<RobotJoint>& joints)
{
    return std::min<size_t>(dof, joints.size());
}

} // namespace

Pose RobotKinematics::calcTransformOfLastJoint(const Jps& jps) const
{
    Pose t = m_basePoseInRobotFrame;
    const size_t n = jointLoopCount(m_dof, m_joints);
    for (size_t i = 0; i < n; ++i)
        t *= m_joints[i].calcTransform(jps[i]);
    return t;
}

Pose RobotKinematics::calcFlangeFk(const Jps& jps) const
{
    return calcTransformOfLastJoint(decoupleJps(jps)) * m_flangeInLastJoint;
}

std::vector<Pose> RobotKinematics::calcTransformOfJoints(const Jps& jps) const
{
    const Jps d = decoupleJps(jps);
    std::vector<Pose> frames;
    frames.reserve(m_dof + 2);
    Pose t = m_basePoseInRobotFrame;
    const size_t n = jointLoopCount(m_dof, m_joints);
    for (size_t i = 0; i < n; ++i) {
        t *= m_joints[i].calcTransform(d[i]);
        frames.push_back(t);
    }
    if (m_j3PassiveLinkageLinksCount > 0)
        appendTransformOfJ3Plinks(d, frames, true);
    return frames;
}

void RobotKinematics::appendTransformOfJ3Plinks(const Jps& jps, std::vector<Pose>& frames, bool decoupled) const
{
    // The J3 drive crank turns about the J2 axis; the passive link closes the parallelogram.
    if (frames.empty() || m_joints.size() < 2)
        return;
    const double s1 = axisSign(1), s2 = axisSign(2);
    const double m2 = mastering(2);
    const double crank = decoupled ? jps[1] + s1 * s2 * jps[2] - m2 : s2 * jps[2];
    const double link = decoupled ? m2 - s1 * s2 * jps[2] : s1 * jps[1] - s2 * jps[2];
    const Pose f1 = frames[0] * m_joints[1].calcTransform(crank);
    frames.push_back(f1);
    frames.push_back(f1 * m_j3PassiveLink.calcTransform(link));
}

void RobotKinematics::appendTransformOfJ2Plinks(const Jps& jps, std::vector<Pose>& frames, bool decoupled) const
{
    if (frames.size() < 3)
        return;
    // Frames on the J2 and J3 axes that keep the orientation of the J1 frame: they do not turn with J2.
    const Pose onJ2(frames[1].position(), frames[0].orientation());
    const Pose onJ3(frames[2].position(), frames[0].orientation());
    const Pose f1 = onJ2 * m_j2PassiveLinkA.calcTransform(jps[1]);
    const double b = decoupled ? jps[2] + axisSign(2) * (axisSign(1) * jps[1] - mastering(1)) : jps[2];
    frames.push_back(f1);
    frames.push_back(onJ3);
    frames.push_back(onJ3 * m_j2PassiveLinkB.calcTransform(b));
}

std::vector<LinkType> RobotKinematics::getLinksType() const
{
    std::vector<LinkType> types;
    types.reserve(12);
    types.insert(types.end(), {LinkType::Base, LinkType::Base, LinkType::UpperArm, LinkType::Forearm});
    if (m_dof == 6)
        types.push_back(LinkType::Forearm);
    types.insert(types.end(), {LinkType::Wrist, LinkType::Wrist});
    if (m_j3PassiveLinkageLinksCount > 0)
        types.insert(types.end(), {LinkType::Base, LinkType::UpperArm});
    // One entry per link: a J2 linkage of two links has no second forearm link.
    const LinkType j2Linkage[] = {LinkType::UpperArm, LinkType::Forearm, LinkType::Forearm};
    types.insert(types.end(), j2Linkage, j2Linkage + m_j2PassiveLinkageLinksCount);
    return types;
}

size_t RobotKinematics::linkCount() const
{
    return size_t(m_j2PassiveLinkageLinksCount) + m_dof + size_t(m_j3PassiveLinkageLinksCount) + 1;
}

size_t RobotKinematics::flangeFrameIndex() const
{
    return linkCount();
}

std::array<uint8_t, RobotKinematics::kJointLocationTypeCount> RobotKinematics::jointPoseIndexes() const
{
    return {0, 1, 2, 3, 4};
}

} // namespace orvo
