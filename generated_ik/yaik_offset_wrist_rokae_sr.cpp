/*
 * Implements the one solver that both Rokae SR variants share; here a variant enters only through
 * its upper-arm tilt, which the graph takes as kTilt and links resolves into two straight offsets.
 */
#include "yaik_offset_wrist_rokae_sr.h"

#include <cmath>

namespace orvo {

// kRawRootJoint is set in the shared template, so checking SR3 covers SR4 as well.
static_assert(raw_ik::RokaeSRGraph::kJointSlots[YaikOffsetWristRokaeSR3::kRawRootJoint] == raw_ik::RokaeSRGraph::kRootSlot);

template <typename Variant>
YaikOffsetWristRokaeSR<Variant>::YaikOffsetWristRokaeSR(double l2, double a2, double c3, double y5, double c4, double c1)
    : m_l2(l2), m_a2(a2), m_c3(c3), m_y5(y5), m_c4(c4), m_c1(c1),
      m_deflation(raw_ik::SpuriousRootDeflation::findFor(raw_ik::RokaeSRGraph{l2, a2, c3, y5, c4, Variant::kTilt}))
{
}

template <typename Variant>
void YaikOffsetWristRokaeSR<Variant>::computeRawIk(const Eigen::Matrix4d& rawTarget,
                                                   raw_ik::RawIkWorkspace<kRawRecordSize>& workspace) const
{
    // The graph takes the straight upper-arm length l2 and the whole lateral wrist offset y5.
    raw_ik::computeRawIk(raw_ik::RokaeSRGraph{m_l2, m_a2, m_c3, m_y5, m_c4, Variant::kTilt}, rawTarget, workspace, &m_deflation);
}

template <typename Variant>
OffsetWristLinks YaikOffsetWristRokaeSR<Variant>::links() const
{
    OffsetWristLinks links;
    // Splits the tilted upper arm into its x and z parts, so xE² + c2² = l2²: with l2 = 0.4 and
    // the SR3 tilt, xE ≈ 0.068 and c2 ≈ 0.394.
    links.xE = m_l2 * std::sin(kPhi2);
    links.c2 = m_l2 * std::cos(kPhi2);
    links.a2 = m_a2;
    links.c3 = m_c3;
    links.y5 = m_y5;
    links.c4 = m_c4;
    links.c1 = m_c1;
    return links;
}

template class OffsetWristSolver<YaikOffsetWristRokaeSR<RokaeSR3Variant>>;
template class OffsetWristSolver<YaikOffsetWristRokaeSR<RokaeSR4Variant>>;
// The member functions are defined only in this source file, so a new variant needs its own
// instantiations here.
template class YaikOffsetWristRokaeSR<RokaeSR3Variant>;
template class YaikOffsetWristRokaeSR<RokaeSR4Variant>;

} // namespace orvo
