#pragma once

#include <array>
#include <cstdint>

#include "graph_execution.h"

namespace orvo::raw_ik {

/// The fixed tilt angle phi of the link from joint 2 to joint 3, stored per geometry with the
/// digits the graph uses (it is not derived from the link constants).
struct RokaeSRTilt
{
    double cosPhi;       ///< cos phi
    double sinPhi;       ///< sin phi
    double sinPhiSecond; ///< sin phi as stored for the first argument of the q5 step after a q2 pair
    double tanPhi;       ///< tan phi
    double cosPhiSq;     ///< cos^2 phi
    double k;            ///< pi/2 - phi, the zero offset of joint 2
};

/// SR3: tan phi = 5/29.
constexpr RokaeSRTilt kRokaeSR3Tilt{0.985460115744348, 0.169906916507646, 0.169906916507646,
                                    0.172413793103448, 0.971131639722864, 1.40006111531961};
/// SR4: tan phi = 1/8; its two sine values differ in the last stored digit, both are used.
constexpr RokaeSRTilt kRokaeSR4Tilt{0.992277876713668, 0.124034734589209, 0.124034734589208,
                                    0.125, 0.984615384615385, 1.44644133224814};

/// Solver graph shared by the Rokae SR3 and SR4 arms (offset wrist, upper arm tilted by phi): root
/// q1, then q4, q3, q5, q2 and q6, with special branches for q4 = 0, q4 = pi and q3 = pi - K or
/// 2 pi - K.
///
/// Raw kinematics it inverts (q23 = q2 + q3): R = Rz(q1) Ry(q23) Rz(-q4) Ry(-q5) Rz(q6) and
/// p = Rz(q1) [Ry(q2) (c2E, 0, 0) + Ry(q23) (a2, 0, -c3) + Ry(q23) Rz(-q4) (0, -yW, 0)] + c4 R e_z.
/// Records: slot 0 q1, 1 q2, 2 q2 + q3, 3 q2 + q3 + q5, 4 q3, 5 q4, 6 q5, 7 q6.
struct RokaeSRGraph
{
    static constexpr int kRecordSize = 8;
    static constexpr int32_t kNodeCount = 38;
    static constexpr int kRootSlot = 0;
    static constexpr std::array<int, 6> kJointSlots = {0, 1, 4, 5, 6, 7};

    double c2E; ///< straight distance from joint 2 to joint 3 (metres)
    double a2;  ///< offset from joint 3 to joint 4
    double c3;  ///< forearm length
    double yW;  ///< total lateral offset of the wrist
    double c4;  ///< distance from joint 5 to joint 6
    RokaeSRTilt tilt;

    /// Fills L (link constants only), G, N2, N1, N0, H2, H1, H0 of target t: six equations in q1
    /// (through the target turned into joint 1's frame), q5 and q6; the system arrives zeroed.
    void buildRootSystem(const RawTarget& t, RootSystem& system) const;
    /// The node steps after the root, in the graph's listed order.
    void runNodeSteps(const RawTarget& t, GraphRun<kRecordSize>& run) const;
};

} // namespace orvo::raw_ik
