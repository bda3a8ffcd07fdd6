/*
 * Supplies the parts of the IK solver that depend on AbbCrb15000Graph: its link constants, the raw
 * solve, and the spurious roots that the constructor finds once for all later solves.
 */
#include "yaik_offset_wrist_abb_crb15000_10_1_52.h"

#include "generated_ik/raw/abb_crb15000_graph.h"

namespace orvo {

static_assert(raw_ik::AbbCrb15000Graph::kJointSlots[YaikOffsetWristAbbCrb15000_10_1_52::kRawRootJoint] == raw_ik::AbbCrb15000Graph::kRootSlot);

YaikOffsetWristAbbCrb15000_10_1_52::YaikOffsetWristAbbCrb15000_10_1_52(double a1, double c2, double a2, double zF, double c3, double c4, double c1)
    : m_a1(a1), m_c2(c2), m_a2(a2), m_zF(zF), m_c3(c3), m_c4(c4), m_c1(c1),
      m_deflation(raw_ik::SpuriousRootDeflation::findFor(raw_ik::AbbCrb15000Graph{a1, c2, a2, zF, c3, c4}))
{
}

void YaikOffsetWristAbbCrb15000_10_1_52::computeRawIk(const Eigen::Matrix4d& rawTarget, raw_ik::RawIkWorkspace<kRawRecordSize>& workspace) const
{
    // The constants must go in with the same values and order as in the constructor, since
    // m_deflation was found for that graph; all are doubles, so a swap would still compile.
    raw_ik::computeRawIk(raw_ik::AbbCrb15000Graph{m_a1, m_c2, m_a2, m_zF, m_c3, m_c4}, rawTarget, workspace, &m_deflation);
}

OffsetWristLinks YaikOffsetWristAbbCrb15000_10_1_52::links() const
{
    OffsetWristLinks links;
    links.a1 = m_a1;
    links.c2 = m_c2;
    links.a2 = m_a2;
    links.zF = m_zF;
    links.c3 = m_c3;
    links.c4 = m_c4;
    links.c1 = m_c1;
    return links;
}

template class OffsetWristSolver<YaikOffsetWristAbbCrb15000_10_1_52>;

} // namespace orvo
