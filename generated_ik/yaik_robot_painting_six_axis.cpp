/*
 * Computes the inverse kinematics of a painting arm from seven constants. Construction prepares
 * the chain used for forward kinematics and the Jacobian, and the root deflation used by every raw
 * solve. The target conversions deal with k7, so the graph needs only k1 to k6.
 */
#include "yaik_robot_painting_six_axis.h"

#include "generated_ik/raw/painting_six_axis_graph.h"

namespace orvo {

static_assert(raw_ik::PaintingSixAxisGraph::kJointSlots[YaikRobotPaintingSixAxis::kRawRootJoint] == raw_ik::PaintingSixAxisGraph::kRootSlot);

// The chain receives k7 but the deflation's graph does not, because the base height never reaches
// the root polynomial.
YaikRobotPaintingSixAxis::YaikRobotPaintingSixAxis(double k1, double k2, double k3, double k4, double k5, double k6,
                                                   double k7)
    : m_k1(k1), m_k2(k2), m_k3(k3), m_k4(k4), m_k5(k5), m_k6(k6), m_k7(k7), m_chain({k1, k2, k3, k4, k5, k6, k7}),
      m_deflation(raw_ik::SpuriousRootDeflation::findFor(raw_ik::PaintingSixAxisGraph{k1, k2, k3, k4, k5, k6}))
{
}

std::vector<Jps> YaikRobotPaintingSixAxis::solveIk(const Eigen::Matrix4d& target) const
{
    return toJpsVector(computeIk(target));
}

std::vector<YaikSolution> YaikRobotPaintingSixAxis::computeIk(const Eigen::Matrix4d& target) const
{
    return computeVerifiedIk(*this, target);
}

// With k7 = 0.5, a target at z = 1.2 is at z = 0.7 in the solver frame; fromRawTarget must use the
// same k7 to return it to 1.2.
Eigen::Matrix4d YaikRobotPaintingSixAxis::toRawTarget(const Eigen::Matrix4d& target) const
{
    return toPaintingSixAxisRawTarget(target, m_k7);
}

Eigen::Matrix4d YaikRobotPaintingSixAxis::fromRawTarget(const Eigen::Matrix4d& rawTarget) const
{
    return fromPaintingSixAxisRawTarget(rawTarget, m_k7);
}

void YaikRobotPaintingSixAxis::computeRawIk(const Eigen::Matrix4d& rawTarget,
                                            raw_ik::RawIkWorkspace<kRawRecordSize>& workspace) const
{
    // k7 (the base height) is already removed from the raw target.
    raw_ik::computeRawIk(raw_ik::PaintingSixAxisGraph{m_k1, m_k2, m_k3, m_k4, m_k5, m_k6}, rawTarget, workspace, &m_deflation);
}

} // namespace orvo
