#pragma once

#include <array>
#include <cstdint>

#include "abb_crb_arm.h"
#include "graph_execution.h"

namespace orvo::raw_ik {

/// Solver graph of the ABB CRB 15000 10/1.52 arm (offset wrist, shoulder offset a1): root θ6, then
/// θ1, θ4 and θ3 in two branches each, θ5 and θ2 in closed form, with special branches for θ4 = 0,
/// θ4 = π and the fully folded or stretched elbow.
struct AbbCrb15000Graph
{
    static constexpr int kRecordSize = abb_crb::kRecordSize;
    static constexpr int32_t kNodeCount = abb_crb::kNodeCount;
    static constexpr int kRootSlot = abb_crb::kTheta6;
    static constexpr std::array<int, 6> kJointSlots = {0, 1, 4, 5, 6, 7};

    double a1, c2, a2, zF, c3, c4; ///< link constants (metres)

    /// Fills L (only its inverse is tested) and H2, H1, H0 of target @p t; the system arrives zeroed.
    void buildRootSystem(const RawTarget& t, RootSystem& system) const;
    /// The node steps after the root, in the graph's order.
    void runNodeSteps(const RawTarget& t, GraphRun<kRecordSize>& run) const;
};

} // namespace orvo::raw_ik
