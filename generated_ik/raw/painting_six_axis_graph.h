#pragma once

#include <array>
#include <cstdint>

#include "graph_execution.h"

namespace orvo::raw_ik {

/// Solver graph of the six-axis painting arm with two inclined wrist rolls: root theta4, then
/// theta3 and theta1 in two branches each, theta2, theta5 and theta6; four candidates per root.
/// Records: slot 0 theta2 - theta3, slots 1 to 6 theta1 to theta6.
struct PaintingSixAxisGraph
{
    static constexpr int kRecordSize = 7;
    static constexpr int32_t kNodeCount = 14;
    static constexpr int kRootSlot = 4;
    static constexpr std::array<int, 6> kJointSlots = {1, 2, 3, 4, 5, 6};

    double k1; ///< upper arm, joint 2 to joint 3 (metres)
    double k2; ///< forearm, joint 4 to joint 5
    double k3; ///< wrist link from joint 5 to the second tilt
    double k4; ///< last link, from the second tilt to joint 6
    double k5; ///< tilt before joint 5 (radians)
    double k6; ///< tilt before the last link (radians)

    /// Fills L, G, N2, N1, N0, H2, H1, H0 of target t (L depends on the target): the eight
    /// monomials of theta1, theta5 and theta6 that the six equations share are eliminated, leaving
    /// equations in theta4, theta2 and theta3; the system arrives zeroed.
    void buildRootSystem(const RawTarget& t, RootSystem& system) const;
    /// The node steps after the root, in the graph's listed order.
    void runNodeSteps(const RawTarget& t, GraphRun<kRecordSize>& run) const;
};

} // namespace orvo::raw_ik
