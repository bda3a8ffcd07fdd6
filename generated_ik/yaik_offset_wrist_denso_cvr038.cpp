/*
 * Connects OffsetWristSolver to DensoCVR038Graph through computeRawIk, which yields unverified
 * candidates, and links, which hands over the geometry including c1.
 */
#include "yaik_offset_wrist_denso_cvr038.h"

#include "generated_ik/raw/denso_cvr038_graph.h"

namespace orvo {

// Joint 0, the value of kRawRootJoint, has to sit in the graph's root slot, or the build stops
// here.
static_assert(raw_ik::DensoCVR038Graph::kJointSlots[YaikOffsetWristDensoCVR038::kRawRootJoint] == raw_ik::DensoCVR038Graph::kRootSlot);

YaikOffsetWristDensoCVR038::YaikOffsetWristDensoCVR038(double c2, double a2, double b, double c3, double y5, double c4, double c1)
    : m_c2(c2), m_a2(a2), m_b(b), m_c3(c3), m_y5(y5), m_c4(c4), m_c1(c1),
      m_deflation(raw_ik::SpuriousRootDeflation::findFor(raw_ik::DensoCVR038Graph{c2, a2, b, c3, y5, c4}))
{
}

void YaikOffsetWristDensoCVR038::computeRawIk(const Eigen::Matrix4d& rawTarget, raw_ik::RawIkWorkspace<kRawRecordSize>& workspace) const
{
    raw_ik::computeRawIk(raw_ik::DensoCVR038Graph{m_c2, m_a2, m_b, m_c3, m_y5, m_c4}, rawTarget, workspace, &m_deflation);
}

OffsetWristLinks YaikOffsetWristDensoCVR038::links() const
{
    OffsetWristLinks links;
    links.c2 = m_c2;
    links.a2 = m_a2;
    links.b = m_b;
    links.c3 = m_c3;
    links.y5 = m_y5;
    links.c4 = m_c4;
    links.c1 = m_c1;
    return links;
}

// The header declares this instantiation extern, so other source files rely on the one made here
// when linking.
template class OffsetWristSolver<YaikOffsetWristDensoCVR038>;

} // namespace orvo
