/*
 * Supplies the arm-specific parts of a solver whose remaining steps come from the
 * OffsetWristSolver base: link constants, raw solutions and chain geometry.
 */
#include "yaik_offset_wrist_yaskawa_hc10.h"

#include "generated_ik/raw/yaskawa_hc10_graph.h"

namespace orvo {

static_assert(raw_ik::YaskawaHC10Graph::kJointSlots[YaikOffsetWristYaskawaHC10::kRawRootJoint] == raw_ik::YaskawaHC10Graph::kRootSlot);

// The deflation is found once, for a graph with the same four constants that computeRawIk uses;
// changing a constant later would leave it describing another polynomial.
YaikOffsetWristYaskawaHC10::YaikOffsetWristYaskawaHC10(double c2, double c3, double y5, double c4, double c1)
    : m_c2(c2), m_c3(c3), m_y5(y5), m_c4(c4), m_c1(c1),
      m_deflation(raw_ik::SpuriousRootDeflation::findFor(raw_ik::YaskawaHC10Graph{c2, c3, y5, c4}))
{
}

void YaikOffsetWristYaskawaHC10::computeRawIk(const Eigen::Matrix4d& rawTarget, raw_ik::RawIkWorkspace<kRawRecordSize>& workspace) const
{
    // The graph's sideways offset d is the lateral offset of joint 5 that this class holds as y5.
    raw_ik::computeRawIk(raw_ik::YaskawaHC10Graph{m_c2, m_c3, m_y5, m_c4}, rawTarget, workspace, &m_deflation);
}

OffsetWristLinks YaikOffsetWristYaskawaHC10::links() const
{
    OffsetWristLinks links;
    links.c2 = m_c2;
    links.c3 = m_c3;
    links.y5 = m_y5;
    links.c4 = m_c4;
    links.c1 = m_c1;
    return links;
}

// Matches the extern template declaration in the header, which keeps other source files from
// instantiating the base themselves; without this line they would fail to link.
template class OffsetWristSolver<YaikOffsetWristYaskawaHC10>;

} // namespace orvo
