#pragma once

#include <cstdint>

#include <Eigen/Core>

#include "graph_execution.h"
#include "half_angle_expansion.h"
#include "node_runtime.h"

// What the solver graphs of the two ABB CRB arms share: the root equations and the node steps
// after the joint-1 and joint-4 branches.
//
// Raw kinematics (θ23 = θ2 + θ3):
//   R = Rz(θ1)·Ry(θ23)·Rz(−θ4)·Ry(−θ5)·Rz(θ6),
//   p = Rz(θ1)·[(a1, 0, 0) + Ry(θ2)·(c2, 0, 0) + Ry(θ23)·(a2, 0, −c3)] + Rz(θ1)·Ry(θ23)·Rz(−θ4)·Ry(−θ5)·(zF, 0, c4).
// The wrist point W = p − zF·(cos θ6·n − sin θ6·o) − c4·a depends on θ6 alone.
namespace orvo::raw_ik::abb_crb {

/// The link constants the graphs read (metres); a1 is 0 for the arm without shoulder offset.
struct Links
{
    double a1; ///< forward offset of joint 2 from joint 1's axis
    double c2; ///< upper arm, joint 2 to joint 3
    double a2; ///< joint 3 to joint 4, across the forearm
    double zF; ///< joint 5 to joint 6, across the last link
    double c3; ///< forearm, joint 4 to joint 5
    double c4; ///< joint 5 to joint 6, along the last axis
};

/// Record slots.
constexpr int kTheta1 = 0;
constexpr int kTheta2 = 1;
constexpr int kTheta23 = 2;  ///< θ2 + θ3 (general branch)
constexpr int kTheta235 = 3; ///< θ2 + θ3 + θ5 (branch θ4 = π)
constexpr int kTheta3 = 4;
constexpr int kTheta4 = 5;
constexpr int kTheta5 = 6;
constexpr int kTheta6 = 7;

constexpr int kRecordSize = 8;
constexpr int32_t kNodeCount = 28;
using Run = GraphRun<kRecordSize>;
using Record = RawSolution<kRecordSize>;

/// One of the two elbow angles at which a2·sin θ3 + c3·cos θ3 vanishes for the links the graph was
/// made for, held as the graph's fixed numbers.
struct SpecialElbow
{
    double kappaC;      ///< cos θ3 at the special value (in P, Q and the second atan2 argument of θ5)
    double kappaCFirst; ///< cos θ3 as stored for the first atan2 argument of θ5
    double kappaS;      ///< sin θ3 at the special value
};

/// The wrist point at the root θ6 (of cosine and sine @p theta6).
struct WristPoint
{
    double x, y, z;
};
WristPoint calcWristPoint(const Links& links, const RawTarget& t, CosSin theta6);

/// The six root equations E0 to E5 at (θ6, θ1, θ5), already free of θ2, θ3 and θ4.
Eigen::Matrix<double, 6, 1> calcRootRows(const Links& links, const RawTarget& t, CosSin theta6, CosSin theta1,
                                         CosSin theta5);
/// The root system: L only for the test of its inverse (the rows are already reduced, so G and N
/// stay zero), H2, H1, H0 the half-angle expansion of calcRootRows in x = tan(θ6/2), tα = tan(θ1/2),
/// tβ = tan(θ5/2).
void buildRootSystem(const Links& links, const RawTarget& t, RootSystem& system);

// Node steps shared by both graphs; node numbers that differ between them are arguments.

/// Filter: holds back a record whose wrist point lies on joint 1's axis.
void holdBackWristOnBaseAxis(const Links& links, const RawTarget& t, Run& run, int32_t node, int32_t successor);
/// Two branches θ1 = atan2(Wy, Wx) and the same + π.
void branchTheta1(const Links& links, const RawTarget& t, Run& run, int32_t node, int32_t successor);
/// Two branches θ4 = ±acos(v).
void branchTheta4(const RawTarget& t, Run& run, int32_t node, int32_t successor);
/// Node 8: θ4 = 0 → 14, θ4 = π → 17, otherwise 9.
void dispatchTheta4(Run& run);
/// Node 9: θ5 (general branch).
void calcTheta5(const RawTarget& t, Run& run);
/// Node 10: θ2 + θ3 (general branch).
void calcTheta23(const RawTarget& t, Run& run);
/// Node 12: θ2 = (θ2 + θ3) − θ3, last.
void calcTheta2FromSum(Run& run);
/// Node 14: θ2 from the wrist point (θ4 = 0).
void calcTheta2StraightWrist(const Links& links, const RawTarget& t, Run& run);
/// Node 15: θ5 (θ4 = 0), last.
void calcTheta5StraightWrist(const RawTarget& t, Run& run);
/// Node 17: θ2 + θ3 + θ5 (θ4 = π).
void calcTheta235(const RawTarget& t, Run& run);
/// Node 18: θ3 = π − β → 22, θ3 = 2π − β → 25, otherwise 19.
void dispatchTheta3(Run& run, double beta);
/// Node 19: θ2 (θ4 = π).
void calcTheta2TurnedWrist(const Links& links, const RawTarget& t, Run& run);
/// Node 20: θ5 = (θ2 + θ3 + θ5) − θ2 − θ3, last.
void calcTheta5FromSum(Run& run);
/// Nodes 23 and 26: θ5 at a special elbow, last.
void calcTheta5SpecialElbow(const RawTarget& t, Run& run, const SpecialElbow& elbow, int32_t node);

/// P = a2·κc + c2 − c3·κs and Q = a2·κs + c3·κc, Pc and Ps at a special elbow.
inline double specialElbowP(const Links& k, const SpecialElbow& e) { return k.a2 * e.kappaC + k.c2 - k.c3 * e.kappaS; }
inline double specialElbowQ(const Links& k, const SpecialElbow& e) { return k.a2 * e.kappaS + k.c3 * e.kappaC; }

} // namespace orvo::raw_ik::abb_crb
