#include "denso_cvr038_graph.h"

#include <cmath>

#include "wrist_cosine.h"

namespace orvo::raw_ik {

namespace {

using Graph = DensoCVR038Graph;
using Run = GraphRun<Graph::kRecordSize>;
using Record = RawSolution<Graph::kRecordSize>;

constexpr int kTheta1 = 0;
constexpr int kTheta2 = 1;
constexpr int kTheta23 = 2;
constexpr int kTheta3 = 4;
constexpr int kTheta4 = 5;
constexpr int kTheta5 = 6;
constexpr int kTheta6 = 7;

// Target values shared by several steps: the wrist point w = p − c4·a and |w|² as the elbow
// equation expands it.
struct Locals
{
    double wx, wy, wz, ww;
};

Locals calcLocals(const Graph& k, const RawTarget& t)
{
    return {t.px - k.c4 * t.r13, t.py - k.c4 * t.r23, t.pz - k.c4 * t.r33,
            t.px * t.px + t.py * t.py + t.pz * t.pz + k.c4 * k.c4 * (t.r13 * t.r13 + t.r23 * t.r23 + t.r33 * t.r33)
                - 2.0 * k.c4 * (t.px * t.r13 + t.py * t.r23 + t.pz * t.r33)};
}

// θ23 from a point of the forearm's plane: (l, z) = (−radial distance, height) in joint 1's frame,
// (−k1, k2) the point in the forearm's frame.
double calcTheta23InArmPlane(double l, double z, double k1, double k2)
{
    return std::atan2(z * k1 - l * k2, z * k2 + l * k1);
}

// Node 2: two branches θ4 = ±acos(m), m = cos θ4 from the lateral offsets.
void branchTheta4(const Graph& k, const RawTarget& t, Run& run)
{
    run.visit(2, [&](int32_t index, Record&) {
        const auto [c1, s1] = run.cosSin(index, kTheta1);
        double m = (s1 * t.px - c1 * t.py + k.b - k.c4 * (s1 * t.r13 - c1 * t.r23)) / k.d;
        double copyM = (k.c4 * (c1 * t.r23 - s1 * t.r13) + s1 * t.px - c1 * t.py + k.b) / k.d;
        if (!snapWristCosine(m)) {
            run.invalidate(index);
            return;
        }
        snapWristCosine(copyM);
        run.branch(index, kTheta4, std::acos(copyM), -std::acos(m), 4);
    });
}

// Node 4: θ4 = 0 → 14, θ4 = π → 15, otherwise 5 (and, just beside 0 or π, a copy at the exact
// value → 14 or 15; see kNearWristBranch).
void dispatchTheta4(Run& run)
{
    run.visit(4, [&](int32_t index, Record& r) {
        if (isNearZero(r[kTheta4])) {
            run.pass(index, 14);
        } else if (isNear(r[kTheta4], kPi)) {
            run.pass(index, 15);
        } else {
            run.forkBesideWristBranch(index, kTheta4, 14, 15);
            run.pass(index, 5);
        }
    });
}

// Node 15: θ4 = π, on to 16.
void passTurnedWrist(Run& run)
{
    run.visit(15, [&](int32_t index, Record&) { run.pass(index, 16); });
}

// Nodes 16 (θ4 = π) and 14 (θ4 = 0): θ6 from the orientation alone, since joints 2, 3 and 5 are
// parallel there. The other joints follow from the wrist point in nodes 7 to 17.
void calcTheta6TurnedWrist(const RawTarget& t, Run& run)
{
    run.visit(16, [&](int32_t index, Record& r) {
        const auto [c1, s1] = run.cosSin(index, kTheta1);
        r[kTheta6] = std::atan2(s1 * t.r11 - c1 * t.r21, s1 * t.r12 - c1 * t.r22);
        run.pass(index, 7);
    });
}

void calcTheta6StraightWrist(const RawTarget& t, Run& run)
{
    run.visit(14, [&](int32_t index, Record& r) {
        const auto [c1, s1] = run.cosSin(index, kTheta1);
        r[kTheta6] = std::atan2(c1 * t.r21 - s1 * t.r11, c1 * t.r22 - s1 * t.r12);
        run.pass(index, 7);
    });
}

// Node 5: two branches θ5 = asin(t) and π − asin(t).
void branchTheta5(const RawTarget& t, Run& run)
{
    run.visit(5, [&](int32_t index, Record&) {
        const auto [c1, s1] = run.cosSin(index, kTheta1);
        // At θ5 = ±π/2 the argument is ±1 and comes out beyond it by rounding, the more so the
        // smaller sin θ4: snapped as for θ4, within a margin that grows with 1 / sin²θ4.
        const double s4 = run.cosSin(index, kTheta4).s;
        double s = (c1 * t.r23 - s1 * t.r13) / s4;
        if (!snapWristQuotient(s, s4)) {
            run.invalidate(index);
            return;
        }
        run.branch(index, kTheta5, std::asin(s), kPi - std::asin(s), 6);
    });
}

// Nodes 6 and 7: two branches of the elbow equation P·cos θ3 + Q·sin θ3 = D, which holds for every θ4.
void branchTheta3(const Graph& k, const Locals& l, Run& run, int32_t node, int32_t successor)
{
    run.visit(node, [&](int32_t index, Record&) {
        const auto [c4, s4] = run.cosSin(index, kTheta4);
        const double p = 2.0 * k.c2 * k.a2 - 2.0 * k.c2 * k.d * s4;
        const double q = -2.0 * k.c2 * k.c3;
        const double dd = l.ww - k.a2 * k.a2 - k.b * k.b - k.c2 * k.c2 - k.c3 * k.c3 - k.d * k.d
                          + 2.0 * k.d * (k.a2 * s4 + k.b * c4);
        if (isNotClearOfZero(std::abs(k.c2 * k.c3) * 2.0) && isNotClearOfZero(p) && isNotClearOfZero(dd)) {
            run.invalidate(index);
            return;
        }
        const double rr = p * p + 4.0 * k.c2 * k.c2 * k.c3 * k.c3 - dd * dd;
        const double phi = std::atan2(q, p);
        const double y = branchRoot(rr);
        run.branch(index, kTheta3, std::atan2(y, dd) + phi, std::atan2(-y, dd) + phi, successor);
    });
}

// Node 8: holds back a record whose flange point lies on joint 1's axis at joint 2's height.
void holdBackFlangeAtShoulder(const RawTarget& t, Run& run)
{
    run.visit(8, [&](int32_t index, Record&) {
        const auto [c1, s1] = run.cosSin(index, kTheta1);
        if (!(isNearZero(t.pz) && isNearZero(s1 * t.py + c1 * t.px)))
            run.pass(index, 9);
    });
}

// Node 9: θ23 from the flange point.
void calcTheta23(const Graph& k, const RawTarget& t, Run& run)
{
    run.visit(9, [&](int32_t index, Record& r) {
        const auto [c1, s1] = run.cosSin(index, kTheta1);
        if (isNotClearOfZero(t.pz) && isNotClearOfZero(s1 * t.py + c1 * t.px)) {
            run.invalidate(index);
            return;
        }
        const auto [c3, s3] = run.cosSin(index, kTheta3);
        const auto [c4, s4] = run.cosSin(index, kTheta4);
        const auto [c5, s5] = run.cosSin(index, kTheta5);
        const double k1 = -k.c2 * c3 - k.a2 + k.d * s4 + k.c4 * s5 * c4;
        const double k2 = k.c2 * s3 - k.c3 + k.c4 * c5;
        r[kTheta23] = calcTheta23InArmPlane(-(c1 * t.px + s1 * t.py), t.pz, k1, k2);
        run.pass(index, 10);
    });
}

// Nodes 10 and 13: θ2 = θ23 − θ3.
void calcTheta2(Run& run, int32_t node, int32_t successor)
{
    run.visit(node, [&](int32_t index, Record& r) {
        r[kTheta2] = r[kTheta23] - r[kTheta3];
        run.pass(index, successor);
    });
}

// Node 12: θ6, last.
void calcTheta6(const RawTarget& t, Run& run)
{
    run.visit(12, [&](int32_t index, Record& r) {
        const auto [c1, s1] = run.cosSin(index, kTheta1);
        const auto [c4, s4] = run.cosSin(index, kTheta4);
        const double y1 = run.cosSin(index, kTheta23).c * s4 * s1 + c4 * c1;
        const double y2 = s1 * c4 - run.cosSin(index, kTheta23).c * s4 * c1;
        const double y3 = run.cosSin(index, kTheta23).s * s4;
        r[kTheta6] = std::atan2(y1 * t.r21 - y2 * t.r11 - y3 * t.r31, y1 * t.r22 - y2 * t.r12 - y3 * t.r32);
    });
}

// Node 11 (θ4 = 0 or π): θ23 from the wrist point, which θ5 does not move there.
void calcTheta23FromWrist(const Graph& k, const Locals& l, Run& run)
{
    run.visit(11, [&](int32_t index, Record& r) {
        const auto [c1, s1] = run.cosSin(index, kTheta1);
        const double radial = c1 * l.wx + s1 * l.wy;
        if (isNotClearOfZero(l.wz) && isNotClearOfZero(radial)) {
            run.invalidate(index);
            return;
        }
        const auto [c3, s3] = run.cosSin(index, kTheta3);
        const double k1 = -k.c2 * c3 - k.a2 + k.d * run.cosSin(index, kTheta4).s;
        const double k2 = k.c2 * s3 - k.c3;
        r[kTheta23] = calcTheta23InArmPlane(-radial, l.wz, k1, k2);
        run.pass(index, 13);
    });
}

// Node 17 (θ4 = 0 or π), last: joints 2, 3 and 5 turn about one axis, the orientation fixes
// σ = θ23 ∓ θ5 (R = Rz(θ1)·Ry(σ)·Rz(θ6 ∓ 0 or π)).
void calcTheta5FromSum(const RawTarget& t, Run& run)
{
    run.visit(17, [&](int32_t index, Record& r) {
        const CosSin theta1 = run.cosSin(index, kTheta1);
        const double sigma = std::atan2(theta1.c * t.r13 + theta1.s * t.r23, t.r33);
        r[kTheta5] = isNearZero(r[kTheta4]) ? r[kTheta23] - sigma : sigma - r[kTheta23];
    });
}

} // namespace

void DensoCVR038Graph::runNodeSteps(const RawTarget& t, GraphRun<kRecordSize>& run) const
{
    const Locals l = calcLocals(*this, t);
    branchTheta4(*this, t, run);
    dispatchTheta4(run);
    passTurnedWrist(run);
    calcTheta6TurnedWrist(t, run);
    calcTheta6StraightWrist(t, run);
    branchTheta5(t, run);
    branchTheta3(*this, l, run, 6, 8);
    holdBackFlangeAtShoulder(t, run);
    calcTheta23(*this, t, run);
    calcTheta2(run, 10, 12);
    calcTheta6(t, run);
    // The wrist configurations θ4 = 0 and π, last so that every other record keeps its index.
    branchTheta3(*this, l, run, 7, 11);
    calcTheta23FromWrist(*this, l, run);
    calcTheta2(run, 13, 17);
    calcTheta5FromSum(t, run);
}

} // namespace orvo::raw_ik
