/*
 * Connects OffsetWristSolver to DensoPro1300Graph, keeping the link constants and the spurious
 * roots found for them together in one object.
 */
#include "yaik_offset_wrist_denso_pro1300.h"

#include "generated_ik/raw/denso_pro1300_graph.h"

namespace orvo {

static_assert(raw_ik::DensoPro1300Graph::kJointSlots[YaikOffsetWristDensoPro1300::kRawRootJoint] == raw_ik::DensoPro1300Graph::kRootSlot);

// The spurious roots are found from the link constants alone, without a target, so one search here
// serves every later solve.
YaikOffsetWristDensoPro1300::YaikOffsetWristDensoPro1300(double c2, double b, double c3, double y5, double c4, double c1)
    : m_c2(c2), m_b(b), m_c3(c3), m_y5(y5), m_c4(c4), m_c1(c1),
      m_deflation(raw_ik::SpuriousRootDeflation::findFor(raw_ik::DensoPro1300Graph{c2, b, c3, y5, c4}))
{
}

void YaikOffsetWristDensoPro1300::computeRawIk(const Eigen::Matrix4d& rawTarget, raw_ik::RawIkWorkspace<kRawRecordSize>& workspace) const
{
    // The graph's sideways offset d is the lateral offset of joint 5 that this class holds as y5.
    raw_ik::computeRawIk(raw_ik::DensoPro1300Graph{m_c2, m_b, m_c3, m_y5, m_c4}, rawTarget, workspace, &m_deflation);
}

OffsetWristLinks YaikOffsetWristDensoPro1300::links() const
{
    // This arm type stores no a2, so that field, like the others not assigned below, keeps
    // whatever OffsetWristLinks itself gives it.
    OffsetWristLinks links;
    links.c2 = m_c2;
    links.b = m_b;
    links.c3 = m_c3;
    links.y5 = m_y5;
    links.c4 = m_c4;
    links.c1 = m_c1;
    return links;
}

template class OffsetWristSolver<YaikOffsetWristDensoPro1300>;

} // namespace orvo
