#pragma once

#include <array>
#include <cstdint>

#include <Eigen/Core>

#include "graph_execution.h"
#include "half_angle_expansion.h"

namespace orvo::raw_ik {

/// Solver graph of the Denso CVR038 arm (offset wrist with lateral offsets b of joint 3 and d of
/// joint 5): root θ1, then θ4, θ5 and θ3 in two branches each, θ2 and θ6 in closed form; the wrist
/// configurations θ4 = 0 and θ4 = π take a branch of their own.
///
/// Raw kinematics (θ23 = θ2 + θ3): R = Rz(θ1)·Ry(θ23)·Rz(−θ4)·Ry(−θ5)·Rz(θ6),
/// p = Rz(θ1)·[Ry(θ2)·(c2, 0, 0) + (0, b, 0) + Ry(θ23)·(a2, 0, −c3) + Ry(θ23)·Rz(−θ4)·(0, −d, 0)] + c4·R·e_z.
/// Records: slot 0 θ1, 1 θ2, 2 θ23, 3 unused, 4 θ3, 5 θ4, 6 θ5, 7 θ6.
struct DensoCVR038Graph
{
    static constexpr int kRecordSize = 8;
    static constexpr int32_t kNodeCount = 18;
    static constexpr int kRootSlot = 0;
    static constexpr std::array<int, 6> kJointSlots = {0, 1, 4, 5, 6, 7};

    double c2, a2, b, c3, d, c4; ///< link constants (metres); d is the lateral offset of joint 5

    /// Fills L, G, N2, N1, N0, H2, H1, H0 of target @p t; the system arrives zeroed.
    void buildRootSystem(const RawTarget& t, RootSystem& system) const;
    /// The node steps after the root, in the graph's order.
    void runNodeSteps(const RawTarget& t, GraphRun<kRecordSize>& run) const;

    /// The equations of the root system at (θ1, θ5, θ6): rows 0 to 7 the right-hand sides κ0 to κ7
    /// of the eight eliminated monomials, rows 8 to 13 the remaining terms E0 to E5.
    Eigen::Matrix<double, 14, 1> calcRootRows(const RawTarget& t, CosSin theta1, CosSin theta5, CosSin theta6) const;
};

} // namespace orvo::raw_ik
