/*
 * Computes inverse kinematics, forward kinematics and the twist Jacobian of an offset-wrist arm
 * from six link constants. solveIk converts the joint values that computeIk gets by handing this
 * object to the shared verified solver. Forward kinematics and Jacobian read their geometry from
 * links(), while computeRawIk passes the constants to the graph without c1, which enters through
 * the target conversion.
 */
#include "yaik_offset_wrist_rokae_sr4.h"

#include <cmath>

#include "generated_ik/raw/rokae_sr_graph.h"

namespace orvo {

// Stops the build when kRawRootJoint names a joint whose record slot is not the graph's root slot.
static_assert(raw_ik::RokaeSRGraph::kJointSlots[YaikOffsetWristRokaeSR4::kRawRootJoint] == raw_ik::RokaeSRGraph::kRootSlot);

YaikOffsetWristRokaeSR4::YaikOffsetWristRokaeSR4(double l2, double a2, double c3, double y5, double c4, double c1)
    : m_l2(l2), m_a2(a2), m_c3(c3), m_y5(y5), m_c4(c4), m_c1(c1)
{
}

std::vector<Jps> YaikOffsetWristRokaeSR4::solveIk(const Eigen::Matrix4d& target) const
{
    return toJpsVector(computeIk(target));
}

std::vector<YaikSolution> YaikOffsetWristRokaeSR4::computeIk(const Eigen::Matrix4d& target) const
{
    return computeVerifiedIk(*this, target);
}

Eigen::Matrix4d YaikOffsetWristRokaeSR4::computeFk(const YaikSolution& q) const
{
    return calcOffsetWristFk(links(), q);
}

void YaikOffsetWristRokaeSR4::computeTwistJacobian(const YaikSolution& q, TwistJacobian& jacobian) const
{
    calcOffsetWristTwistJacobian(links(), q, jacobian);
}

Eigen::Matrix4d YaikOffsetWristRokaeSR4::toRawTarget(const Eigen::Matrix4d& target) const
{
    return toOffsetWristRawTarget(target, m_c1);
}

Eigen::Matrix4d YaikOffsetWristRokaeSR4::fromRawTarget(const Eigen::Matrix4d& rawTarget) const
{
    return fromOffsetWristRawTarget(rawTarget, m_c1);
}

void YaikOffsetWristRokaeSR4::computeRawIk(const Eigen::Matrix4d& rawTarget,
                                           raw_ik::RawIkWorkspace<kRawRecordSize>& workspace) const
{
    // The graph takes the straight upper-arm length l2 and the whole lateral wrist offset y5.
    raw_ik::computeRawIk(raw_ik::RokaeSRGraph{m_l2, m_a2, m_c3, m_y5, m_c4, raw_ik::kRokaeSR4Tilt}, rawTarget, workspace);
}

OffsetWristLinks YaikOffsetWristRokaeSR4::links() const
{
    OffsetWristLinks links;
    // Splits the straight length l2 into two perpendicular parts, so xE² + c2² = l2² whatever the
    // angle kPhi2 is.
    links.xE = m_l2 * std::sin(kPhi2);
    links.c2 = m_l2 * std::cos(kPhi2);
    links.a2 = m_a2;
    links.c3 = m_c3;
    links.y5 = m_y5;
    links.c4 = m_c4;
    links.c1 = m_c1;
    return links;
}

} // namespace orvo
