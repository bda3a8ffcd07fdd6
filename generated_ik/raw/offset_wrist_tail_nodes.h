#pragma once

#include <cmath>
#include <cstdint>

#include "graph_execution.h"
#include "wrist_cosine.h"

namespace orvo::raw_ik::offset_wrist_tail {

// The node steps from node 6 on that the graphs of the HC10 and Pro1300 geometries share (the two
// differ only up to node 5). Records of 7 slots: θ1, θ2, φ, θ3, θ4, θ5, θ6.

using Run = GraphRun<7>;
using Record = RawSolution<7>;

enum Slot : int { kTheta1 = 0, kTheta2 = 1, kPhi = 2, kTheta3 = 3, kTheta4 = 4, kTheta5 = 5, kTheta6 = 6 };

/// The constants and target values the shared steps read.
struct Inputs
{
    Inputs(double c2_, double c3_, double d_, double c4_, const RawTarget& t_)
        : c2(c2_), c3(c3_), d(d_), c4(c4_), t(t_),
          wx(t_.px - c4_ * t_.r13), wy(t_.py - c4_ * t_.r23), wz(t_.pz - c4_ * t_.r33)
    {
    }

    double c2, c3, d, c4;
    RawTarget t;
    /// w = p − c4·a, the centre of joint 5.
    double wx, wy, wz;
};

/// Sines and cosines of the slots set so far (those of the record, see GraphRun::cosSin), with the
/// shorthands of the node formulas.
struct Angles
{
    Angles(const Inputs& in, Run& run, int32_t index)
        : Angles(in, run.cosSin(index, kTheta1), run.cosSin(index, kTheta3), run.cosSin(index, kTheta4))
    {
    }
    Angles(const Inputs& in, CosSin theta1, CosSin theta3, CosSin theta4)
        : c1(theta1.c), s1(theta1.s), c3(theta3.c), s3(theta3.s), c4(theta4.c), s4(theta4.s),
          u(c1 * in.wx + s1 * in.wy), h(c1 * in.t.r13 + s1 * in.t.r23), g(c1 * in.t.r23 - s1 * in.t.r13)
    {
    }

    double c1, s1, c3, s3, c4, s4;
    double u; ///< C1·wx + S1·wy
    double h; ///< C1·r13 + S1·r23
    double g; ///< C1·r23 − S1·r13
};

// Node 6: dispatch on θ4: 0 → 12, ±π → 17, otherwise 7 (and, just beside 0 or ±π, a copy at the
// exact value → 12 or 17; see kNearWristBranch). The sum of two atan2 values that gives θ4 in one
// graph reaches this wrist pose as −π about as often as π, and the general branch divides by
// sin θ4, so both count as the half turn.
inline void node6(Run& run)
{
    run.visit(6, [&](int32_t index, Record& r) {
        if (isNear(r[kTheta4], 0.0)) {
            run.pass(index, 12);
        } else if (isNear(r[kTheta4], kPi) || isNear(r[kTheta4], -kPi)) {
            run.pass(index, 17);
        } else {
            run.forkBesideWristBranch(index, kTheta4, 12, 17);
            run.pass(index, 7);
        }
    });
}

// Node 17: φ = atan2(h, r33) → 18.
inline void node17(const Inputs& in, Run& run)
{
    run.visit(17, [&](int32_t index, Record& r) {
        const Angles a(in, run, index);
        r[kPhi] = std::atan2(a.h, in.t.r33);
        run.pass(index, 18);
    });
}

// Node 18: θ6 = atan2(S1·r11 − C1·r21, S1·r12 − C1·r22) → 20.
inline void node18(const Inputs& in, Run& run)
{
    run.visit(18, [&](int32_t index, Record& r) {
        const Angles a(in, run, index);
        r[kTheta6] = std::atan2(a.s1 * in.t.r11 - a.c1 * in.t.r21, a.s1 * in.t.r12 - a.c1 * in.t.r22);
        run.pass(index, 20);
    });
}

// Dispatch on θ3: π/2 → first, −π/2 → second, otherwise general.
inline void dispatchOnTheta3(int32_t node, int32_t first, int32_t second, int32_t general, Run& run)
{
    run.visit(node, [&](int32_t index, Record& r) {
        if (isNear(r[kTheta3], kHalfPi))
            run.pass(index, first);
        else if (isNear(r[kTheta3], -kHalfPi))
            run.pass(index, second);
        else
            run.pass(index, general);
    });
}

// Node 20: dispatch on θ3 → 30, 33, 21.
inline void node20(Run& run) { dispatchOnTheta3(20, 30, 33, 21, run); }

// Nodes 33 and 27 (θ3 = −π/2): invalidated when not |d·S4| ≥ 1e-6 and not |c2 + c3| ≥ 1e-6;
// otherwise θ2 = atan2(−(c2 + c3)·wz − d·S4·u, (c2 + c3)·u − d·S4·wz).
inline void theta2AtMinusHalfPi(int32_t node, int32_t successor, const Inputs& in, Run& run)
{
    run.visit(node, [&](int32_t index, Record& r) {
        const Angles a(in, run, index);
        const double sum = in.c2 + in.c3;
        if (isNotClearOfZero(in.d * a.s4) && isNotClearOfZero(sum)) {
            run.invalidate(index);
            return;
        }
        r[kTheta2] = std::atan2(-sum * in.wz - in.d * a.s4 * a.u, sum * a.u - in.d * a.s4 * in.wz);
        run.pass(index, successor);
    });
}

// Nodes 34 and 28, terminal: θ5 = atan2(S4·g − C4·(C2·r33 + S2·h), S2·r33 − C2·h).
inline void theta5AtMinusHalfPi(int32_t node, const Inputs& in, Run& run)
{
    run.visit(node, [&](int32_t index, Record& r) {
        const Angles a(in, run, index);
        const CosSin theta2 = run.cosSin(index, kTheta2);
        const double c2 = theta2.c, s2 = theta2.s;
        r[kTheta5] = std::atan2(a.s4 * a.g - a.c4 * (c2 * in.t.r33 + s2 * a.h), s2 * in.t.r33 - c2 * a.h);
    });
}

// Nodes 30 and 24 (θ3 = π/2): invalidated when not |d·S4| ≥ 1e-6 and not |c2 − c3| ≥ 1e-6;
// otherwise θ2 = atan2(−(c2 − c3)·wz + d·S4·u, (c2 − c3)·u + d·S4·wz).
inline void theta2AtHalfPi(int32_t node, int32_t successor, const Inputs& in, Run& run)
{
    run.visit(node, [&](int32_t index, Record& r) {
        const Angles a(in, run, index);
        const double difference = in.c2 - in.c3;
        if (isNotClearOfZero(in.d * a.s4) && isNotClearOfZero(difference)) {
            run.invalidate(index);
            return;
        }
        r[kTheta2] = std::atan2(-difference * in.wz + in.d * a.s4 * a.u, difference * a.u + in.d * a.s4 * in.wz);
        run.pass(index, successor);
    });
}

// Nodes 31 and 25, terminal: θ5 = atan2(S4·g + C4·(C2·r33 + S2·h), C2·h − S2·r33).
inline void theta5AtHalfPi(int32_t node, const Inputs& in, Run& run)
{
    run.visit(node, [&](int32_t index, Record& r) {
        const Angles a(in, run, index);
        const CosSin theta2 = run.cosSin(index, kTheta2);
        const double c2 = theta2.c, s2 = theta2.s;
        r[kTheta5] = std::atan2(a.s4 * a.g + a.c4 * (c2 * in.t.r33 + s2 * a.h), c2 * a.h - s2 * in.t.r33);
    });
}

inline void node33(const Inputs& in, Run& run) { theta2AtMinusHalfPi(33, 34, in, run); }
inline void node34(const Inputs& in, Run& run) { theta5AtMinusHalfPi(34, in, run); }
inline void node30(const Inputs& in, Run& run) { theta2AtHalfPi(30, 31, in, run); }
inline void node31(const Inputs& in, Run& run) { theta5AtHalfPi(31, in, run); }

// Node 21: with v = C1·px + S1·py − c4·sin φ: invalidated when not |c3·C3| ≥ 1e-6 and not
// |c2 − c3·S3| ≥ 1e-6; otherwise θ2 = atan2(−(c2 − c3·S3)·wz − c3·C3·v, (c2 − c3·S3)·v − c3·C3·wz) → 22.
inline void node21(const Inputs& in, Run& run)
{
    run.visit(21, [&](int32_t index, Record& r) {
        const Angles a(in, run, index);
        const double v = a.c1 * in.t.px + a.s1 * in.t.py - in.c4 * run.cosSin(index, kPhi).s;
        const double k = in.c2 - in.c3 * a.s3;
        const double m = in.c3 * a.c3;
        if (isNotClearOfZero(m) && isNotClearOfZero(k)) {
            run.invalidate(index);
            return;
        }
        r[kTheta2] = std::atan2(-k * in.wz - m * v, k * v - m * in.wz);
        run.pass(index, 22);
    });
}

// Node 22, terminal: θ5 = φ − θ2 − θ3.
inline void node22(Run& run)
{
    run.visit(22, [&](int32_t, Record& r) { r[kTheta5] = r[kPhi] - r[kTheta2] - r[kTheta3]; });
}

// Node 12: θ6 = atan2(C1·r21 − S1·r11, C1·r22 − S1·r12) → 13.
inline void node12(const Inputs& in, Run& run)
{
    run.visit(12, [&](int32_t index, Record& r) {
        const Angles a(in, run, index);
        r[kTheta6] = std::atan2(a.c1 * in.t.r21 - a.s1 * in.t.r11, a.c1 * in.t.r22 - a.s1 * in.t.r12);
        run.pass(index, 13);
    });
}

// Node 13: dispatch on θ3 → 24, 27, 14.
inline void node13(Run& run) { dispatchOnTheta3(13, 24, 27, 14, run); }

inline void node27(const Inputs& in, Run& run) { theta2AtMinusHalfPi(27, 28, in, run); }
inline void node28(const Inputs& in, Run& run) { theta5AtMinusHalfPi(28, in, run); }
inline void node24(const Inputs& in, Run& run) { theta2AtHalfPi(24, 25, in, run); }
inline void node25(const Inputs& in, Run& run) { theta5AtHalfPi(25, in, run); }

// Node 14: invalidated when not |c3·C3| ≥ 1e-6 and not |c2 − c3·S3| ≥ 1e-6; otherwise
// θ2 = atan2(−(c2 − c3·S3)·wz − c3·C3·u, (c2 − c3·S3)·u − c3·C3·wz) → 15.
inline void node14(const Inputs& in, Run& run)
{
    run.visit(14, [&](int32_t index, Record& r) {
        const Angles a(in, run, index);
        const double k = in.c2 - in.c3 * a.s3;
        const double m = in.c3 * a.c3;
        if (isNotClearOfZero(m) && isNotClearOfZero(k)) {
            run.invalidate(index);
            return;
        }
        r[kTheta2] = std::atan2(-k * in.wz - m * a.u, k * a.u - m * in.wz);
        run.pass(index, 15);
    });
}

// Node 15, terminal: θ5 = atan2(S23·r33 − C23·h, C23·r33 + S23·h).
inline void node15(const Inputs& in, Run& run)
{
    run.visit(15, [&](int32_t index, Record& r) {
        const Angles a(in, run, index);
        const CosSin theta2 = run.cosSin(index, kTheta2);
        const double c2 = theta2.c, s2 = theta2.s;
        const double c23 = c2 * a.c3 - s2 * a.s3;
        const double s23 = s2 * a.c3 + c2 * a.s3;
        r[kTheta5] = std::atan2(s23 * in.t.r33 - c23 * a.h, c23 * in.t.r33 + s23 * a.h);
    });
}

// Node 7: t = g / S4 (snapped to ±1 within rounding); if |t| ≤ 1: copy θ5 = asin(t), own θ5 = π − asin(t), both → 8; otherwise invalidated.
inline void node7(const Inputs& in, Run& run)
{
    run.visit(7, [&](int32_t index, Record&) {
        const Angles a(in, run, index);
        // At θ5 = ±π/2 the argument is ±1 and comes out beyond it by rounding, the more so the
        // smaller S4: snapped as for θ4, within a margin that grows with 1 / S4².
        double t = a.g / a.s4;
        if (!snapWristQuotient(t, a.s4)) {
            run.invalidate(index);
            return;
        }
        const double angle = std::asin(t);
        run.branch(index, kTheta5, angle, kPi - angle, 8);
    });
}

/// α = c3·C3 − d·S3·S4 and β = −c2 + c3·S3 + d·C3·S4 of nodes 8 and 9.
struct ElbowTerms
{
    ElbowTerms(const Inputs& in, const Angles& a)
        : alpha(in.c3 * a.c3 - in.d * a.s3 * a.s4), beta(-in.c2 + in.c3 * a.s3 + in.d * a.c3 * a.s4)
    {
    }
    double alpha, beta;
};

// Node 8: filter, held back when |α| ≤ 1e-6 and |β| ≤ 1e-6 → 9.
inline void node8(const Inputs& in, Run& run)
{
    run.visit(8, [&](int32_t index, Record&) {
        const ElbowTerms e(in, Angles(in, run, index));
        if (!(isNearZero(e.alpha) && isNearZero(e.beta)))
            run.pass(index, 9);
    });
}

// Node 9: invalidated when not |α| ≥ 1e-6 and not |β| ≥ 1e-6; otherwise
// θ2 = atan2(β·wz − α·u, −β·u − α·wz) → 10.
inline void node9(const Inputs& in, Run& run)
{
    run.visit(9, [&](int32_t index, Record& r) {
        const Angles a(in, run, index);
        const ElbowTerms e(in, a);
        if (isNotClearOfZero(e.alpha) && isNotClearOfZero(e.beta)) {
            run.invalidate(index);
            return;
        }
        r[kTheta2] = std::atan2(e.beta * in.wz - e.alpha * a.u, -e.beta * a.u - e.alpha * in.wz);
        run.pass(index, 10);
    });
}

// Node 10, terminal: θ6 = atan2(C4·(C1·r21 − S1·r11) + S4·(C23·(C1·r11 + S1·r21) − S23·r31),
//                              C4·(C1·r22 − S1·r12) + S4·(C23·(C1·r12 + S1·r22) − S23·r32)).
inline void node10(const Inputs& in, Run& run)
{
    run.visit(10, [&](int32_t index, Record& r) {
        const Angles a(in, run, index);
        const CosSin theta2 = run.cosSin(index, kTheta2);
        const double c2 = theta2.c, s2 = theta2.s;
        const double c23 = c2 * a.c3 - s2 * a.s3;
        const double s23 = s2 * a.c3 + c2 * a.s3;
        const RawTarget& t = in.t;
        r[kTheta6] = std::atan2(a.c4 * (a.c1 * t.r21 - a.s1 * t.r11) + a.s4 * (c23 * (a.c1 * t.r11 + a.s1 * t.r21) - s23 * t.r31),
                                a.c4 * (a.c1 * t.r22 - a.s1 * t.r12) + a.s4 * (c23 * (a.c1 * t.r12 + a.s1 * t.r22) - s23 * t.r32));
    });
}

/// Nodes 6 to 10 in the order of both graphs: 6, 17, 18, 20, 33, 34, 30, 31, 21, 22, 12, 13, 27,
/// 28, 24, 25, 14, 15, 7, 8, 9, 10.
inline void runFromNode6(const Inputs& in, Run& run)
{
    node6(run);
    node17(in, run);
    node18(in, run);
    node20(run);
    node33(in, run);
    node34(in, run);
    node30(in, run);
    node31(in, run);
    node21(in, run);
    node22(run);
    node12(in, run);
    node13(run);
    node27(in, run);
    node28(in, run);
    node24(in, run);
    node25(in, run);
    node14(in, run);
    node15(in, run);
    node7(in, run);
    node8(in, run);
    node9(in, run);
    node10(in, run);
}

} // namespace orvo::raw_ik::offset_wrist_tail
