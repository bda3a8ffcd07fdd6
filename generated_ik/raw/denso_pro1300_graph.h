#pragma once

#include <array>
#include <cstdint>

#include "graph_execution.h"

namespace orvo::raw_ik {

/// Solver graph of the offset wrist with a sideways offset b of joint 3 and d of joint 5 and no
/// elbow offset (Denso Pro1300 arms). Root variable θ3; θ4 from θ3 by a square root, θ1 by a
/// square root, then the steps of the HC10 graph. Slots: θ1, θ2, φ (auxiliary, on the θ4 = π
/// branch), θ3, θ4, θ5, θ6.
struct DensoPro1300Graph
{
    static constexpr int kRecordSize = 7;
    static constexpr int32_t kNodeCount = 36;
    static constexpr int kRootSlot = 3;
    static constexpr std::array<int, 6> kJointSlots = {0, 1, 3, 4, 5, 6};

    double c2; ///< upper arm
    double b;  ///< sideways offset of joint 3
    double c3; ///< forearm
    double d;  ///< sideways offset of joint 5 (yW − b)
    double c4; ///< joint 5 to joint 6

    /// Fills the root system of target @p t (the system arrives zeroed).
    void buildRootSystem(const RawTarget& t, RootSystem& system) const;
    /// Nodes 2 to 34 in their order: 2, 4, 5, 6, 17, 18, 20, 33, 34, 30, 31, 21, 22, 12, 13, 27, 28,
    /// 24, 25, 14, 15, 7, 8, 9, 10.
    void runNodeSteps(const RawTarget& t, GraphRun<kRecordSize>& run) const;
};

} // namespace orvo::raw_ik
