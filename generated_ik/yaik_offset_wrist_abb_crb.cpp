/*
 * Ties the link constants of one arm type to AbbCrbGraph: construction searches once for the
 * graph's spurious roots, and each raw solve rebuilds the graph from the stored constants and
 * passes that result along.
 */
#include "yaik_offset_wrist_abb_crb.h"

#include "generated_ik/raw/abb_crb_graph.h"

namespace orvo {

static_assert(raw_ik::AbbCrbGraph::kJointSlots[YaikOffsetWristAbbCrb::kRawRootJoint] == raw_ik::AbbCrbGraph::kRootSlot);

YaikOffsetWristAbbCrb::YaikOffsetWristAbbCrb(double c2, double a2, double zF, double c3, double c4, double c1)
    : m_c2(c2), m_a2(a2), m_zF(zF), m_c3(c3), m_c4(c4), m_c1(c1),
      m_deflation(raw_ik::SpuriousRootDeflation::findFor(raw_ik::AbbCrbGraph{c2, a2, zF, c3, c4}))
{
}

void YaikOffsetWristAbbCrb::computeRawIk(const Eigen::Matrix4d& rawTarget, raw_ik::RawIkWorkspace<kRawRecordSize>& workspace) const
{
    // c1 is not among the graph's constants, because toRawTarget has already lowered the target's
    // z by it.
    raw_ik::computeRawIk(raw_ik::AbbCrbGraph{m_c2, m_a2, m_zF, m_c3, m_c4}, rawTarget, workspace, &m_deflation);
}

OffsetWristLinks YaikOffsetWristAbbCrb::links() const
{
    OffsetWristLinks links;
    links.c2 = m_c2;
    links.a2 = m_a2;
    links.zF = m_zF;
    links.c3 = m_c3;
    links.c4 = m_c4;
    links.c1 = m_c1;
    return links;
}

template class OffsetWristSolver<YaikOffsetWristAbbCrb>;

} // namespace orvo
