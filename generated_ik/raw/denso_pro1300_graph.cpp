/*
 * Writes the root system of the arm in closed form from the target and the links, then begins the
 * back-substitution for each root θ3. Node 2 finds θ4 from the wrist's distance, node 4 holds back
 * records that leave θ1 undetermined, and node 5 finds θ1 from the wrist's lateral offset. Both
 * angles come in two branches, so one root can grow into four records before the shared tail takes
 * over at node 6. That tail needs θ3, θ4 and θ1 already in the record.
 */
#include "denso_pro1300_graph.h"

#include <cmath>

#include "offset_wrist_tail_nodes.h"

namespace orvo::raw_ik {

namespace {

using namespace offset_wrist_tail;

} // namespace

void DensoPro1300Graph::buildRootSystem(const RawTarget& t, RootSystem& s) const
{
    const double r11 = t.r11, r12 = t.r12, r21 = t.r21, r22 = t.r22, r31 = t.r31, r32 = t.r32;
    const double wx = t.px - c4 * t.r13, wy = t.py - c4 * t.r23, wz = t.pz - c4 * t.r33;
    // For an exact rotation nu is 1 and nDotO is 0. Both are carried along, so the products of n
    // and o below do not assume a perfectly orthonormal target.
    const double nu = r11 * r11 + r21 * r21 + r31 * r31;
    const double nDotO = r11 * r12 + r21 * r22 + r31 * r32;
    const double nDotW = r11 * wx + r21 * wy + r31 * wz;
    const double oDotW = r12 * wx + r22 * wy + r32 * wz;
    const double d2nu = d * d * nu;
    // q collects the part of the squared-distance equation that is free of θ3; the part with sin
    // θ3 enters through N1.
    const double q = wx * wx + wy * wy + wz * wz + d2nu - b * b - c2 * c2 - c3 * c3;
    const double sigma = b * b + c2 * c2 + c3 * c3;
    const double gamma = c2 * c2 + c3 * c3 - b * b;
    const double lambda = c2 * c2 - b * b - c3 * c3;
    // u1 and u3 are the y and x components of 2·(n·w)·w − (|w|² − d²·nu)·n; u2 and u4 are their
    // counterparts for o, with an extra term in n·o. The z components stand written out in row 5
    // of G.
    const double u1 = r21 * (wy * wy - wx * wx - wz * wz + d2nu) + 2 * wy * (r11 * wx + r31 * wz);
    const double u2 = r22 * (wy * wy - wx * wx - wz * wz + d2nu) + 2 * wy * (r12 * wx + r32 * wz) + 2 * d * d * r21 * nDotO;
    const double u3 = r11 * (wx * wx - wy * wy - wz * wz + d2nu) + 2 * wx * (r21 * wy + r31 * wz);
    const double u4 = r12 * (wx * wx - wy * wy - wz * wz + d2nu) + 2 * wx * (r22 * wy + r32 * wz) + 2 * d * d * r11 * nDotO;
    const double dnu2 = 2 * d * nu;
    const double c2c3 = c2 * c3;
    const double bc2 = b * c2;
    const double bc3 = b * c3;

    // L depends on the target here, not just on the links, so it has to be rebuilt for each
    // target.
    s.L.row(0) << d * r21, d * r22, d * r11, d * r12, wy, wx, 0, 0;
    // Row 1 is row 0 with each (y, x) pair replaced by (x, −y), a quarter turn about joint 1's
    // axis. Rows 3 and 4, rows 6 and 7, and rows 3 and 4 of G are paired the same way, so a change
    // to one row needs the same change in its partner.
    s.L.row(1) << d * r11, d * r12, -d * r21, -d * r22, wx, -wy, 0, 0;
    s.L.row(2) << 0, 0, 0, 0, 0, 0, d * r31, d * r32;
    s.L.row(3) << -r21, -r22, -r11, -r12, 0, 0, 0, 0;
    s.L.row(4) << -r11, -r12, r21, r22, 0, 0, 0, 0;
    s.L.row(5) << 0, 0, 0, 0, 0, 0, 2 * d * nDotW, 2 * d * oDotW;
    // These two rows hold the x and y components of w × n and w × o; row 2 of G holds the z
    // components.
    s.L.row(6) << r11 * wz - r31 * wx, r12 * wz - r32 * wx, r31 * wy - r21 * wz, r32 * wy - r22 * wz, 0, 0, 0, 0;
    s.L.row(7) << r31 * wy - r21 * wz, r32 * wy - r22 * wz, r31 * wx - r11 * wz, r32 * wx - r12 * wz, 0, 0, 0, 0;

    s.G.row(0) << 0, 0, 0, 0, 0, 0, -r31, -r32;
    s.G.row(1) << 0, 0, 0, 0, 0, 0, -nDotW, -oDotW;
    s.G.row(2) << 0, 0, 0, 0, 0, 0, r21 * wx - r11 * wy, r22 * wx - r12 * wy;
    s.G.row(3) << u1, u2, u3, u4, dnu2 * wy, dnu2 * wx, 0, 0;
    s.G.row(4) << u3, u4, -u1, -u2, dnu2 * wx, -dnu2 * wy, 0, 0;
    s.G.row(5) << 0, 0, 0, 0, 0, 0, r31 * (wz * wz - wx * wx - wy * wy + d2nu) + 2 * wz * (r11 * wx + r21 * wy),
        r32 * (wz * wz - wx * wx - wy * wy + d2nu) + 2 * wz * (r12 * wx + r22 * wy) + 2 * d * d * r31 * nDotO;

    // N2, N1 and N0 go with x², x and 1 for x = tan(θ3/2), after multiplying by 1 + x². In row 5,
    // q + 2·c2·c3·sin θ3 becomes q·x² + 4·c2·c3·x + q, which gives q, 4·c2c3 and q in the first
    // column. Constant terms keep their sign from N2 to N0, while terms in cos θ3 change it.
    s.N2.row(0) << c2, -2 * c3, -c2, 0, 0, 0, c2, -2 * c3, -c2;
    s.N2.row(1) << b, 0, b, 0, 0, 0, b, 0, b;
    s.N2.row(2) << wz + c3, 2 * c2, wz - c3, 0, 0, 0, wz + c3, 2 * c2, wz - c3;
    s.N2.row(3) << 0, 0, 0, 2, 0, -2, 0, 0, 0;
    s.N2.row(4) << 1, 0, 1, 0, 0, 0, -1, 0, -1;
    s.N2.row(5) << q, 0, q, 0, 0, 0, q, 0, q;
    s.N2.row(6) << c3, 2 * c2, -c3, 0, -4 * b, 0, -c3, -2 * c2, c3;
    s.N2.row(7) << 0, 0, 0, -2 * c3, 0, -2 * c3, 0, 0, 0;

    // Rows 1 and 4 are skipped because they hold no sin θ3 and so no linear term. They must
    // already be zero when the system arrives.
    s.N1.row(0) << -2 * c3, 0, 2 * c3, 0, 0, 0, -2 * c3, 0, 2 * c3;
    s.N1.row(2) << 0, -4 * c3, 0, 0, 0, 0, 0, -4 * c3, 0;
    s.N1.row(3) << 0, 0, 0, 0, -8, 0, 0, 0, 0;
    s.N1.row(5) << 4 * c2c3, 0, 4 * c2c3, 0, 0, 0, 4 * c2c3, 0, 4 * c2c3;
    s.N1.row(6) << 0, -4 * c3, 0, -4 * b, 0, 4 * b, 0, 4 * c3, 0;
    s.N1.row(7) << 0, 0, 0, 4 * c2, 0, 4 * c2, 0, 0, 0;

    s.N0.row(0) << c2, 2 * c3, -c2, 0, 0, 0, c2, 2 * c3, -c2;
    s.N0.row(1) << b, 0, b, 0, 0, 0, b, 0, b;
    s.N0.row(2) << wz - c3, 2 * c2, wz + c3, 0, 0, 0, wz - c3, 2 * c2, wz + c3;
    s.N0.row(3) << 0, 0, 0, -2, 0, 2, 0, 0, 0;
    s.N0.row(4) << 1, 0, 1, 0, 0, 0, -1, 0, -1;
    s.N0.row(5) << q, 0, q, 0, 0, 0, q, 0, q;
    s.N0.row(6) << -c3, 2 * c2, c3, 0, 4 * b, 0, c3, -2 * c2, -c3;
    s.N0.row(7) << 0, 0, 0, -2 * c3, 0, -2 * c3, 0, 0, 0;

    const double dnu = d * nu;
    const double dnuwz = 2 * d * nu * wz;
    s.H2.row(0) << 0, 0, 0, 0, -4, 0, 0, 0, 0;
    s.H2.row(1) << dnu + b, 0, dnu + b, 2 * c2, 0, 2 * c2, dnu - b, 0, dnu - b;
    s.H2.row(2) << c2, -2 * c3, -c2, -2 * b, 0, 2 * b, -c2, 2 * c3, c2;
    s.H2.row(3) << 2 * bc2, -4 * bc3, -2 * bc2, 2 * lambda, -8 * c2c3, -2 * lambda, -2 * bc2, 4 * bc3, 2 * bc2;
    s.H2.row(4) << -gamma, 0, -gamma, 4 * bc2, 0, 4 * bc2, gamma, 0, gamma;
    s.H2.row(5) << 2 * bc3 - dnuwz, 4 * bc2, -2 * bc3 - dnuwz, 4 * c2c3, 4 * lambda, -4 * c2c3, -2 * bc3 - dnuwz,
        -4 * bc2, 2 * bc3 - dnuwz;

    // Row 1 is left out for the same reason as in N1: its θ3 term is a cosine, seen as 2·c2 in H2
    // and −2·c2 in H0.
    s.H1.row(0) << 0, 0, 0, -4, 0, 4, 0, 0, 0;
    s.H1.row(2) << -2 * c3, 0, 2 * c3, 0, 8 * b, 0, 2 * c3, 0, -2 * c3;
    s.H1.row(3) << -4 * bc3, 0, 4 * bc3, 0, 8 * sigma, 0, 4 * bc3, 0, -4 * bc3;
    s.H1.row(4) << 4 * c2c3, 0, 4 * c2c3, 0, 0, 0, -4 * c2c3, 0, -4 * c2c3;
    s.H1.row(5) << 0, -8 * bc3, 0, -4 * sigma, 0, 4 * sigma, 0, 8 * bc3, 0;

    s.H0.row(0) << 0, 0, 0, 0, 4, 0, 0, 0, 0;
    s.H0.row(1) << dnu + b, 0, dnu + b, -2 * c2, 0, -2 * c2, dnu - b, 0, dnu - b;
    s.H0.row(2) << c2, 2 * c3, -c2, 2 * b, 0, -2 * b, -c2, -2 * c3, c2;
    s.H0.row(3) << 2 * bc2, 4 * bc3, -2 * bc2, -2 * lambda, -8 * c2c3, 2 * lambda, -2 * bc2, -4 * bc3, 2 * bc2;
    s.H0.row(4) << -gamma, 0, -gamma, -4 * bc2, 0, -4 * bc2, gamma, 0, gamma;
    s.H0.row(5) << -2 * bc3 - dnuwz, 4 * bc2, 2 * bc3 - dnuwz, 4 * c2c3, -4 * lambda, -4 * c2c3, 2 * bc3 - dnuwz,
        -4 * bc2, -2 * bc3 - dnuwz;
}

namespace {

// Node 2: P = −2·b·d, R = −2·c2·d·C3, J = |w|² − b² − c2² − c3² − d² + 2·c2·c3·S3 (|w|² expanded in p
// and a); invalidated when not |P| ≥ 1e-6, not |R| ≥ 1e-6 and not |J| ≥ 1e-6; otherwise with
// Z = P² + R² − J² (√Z taken as 0 when Z < 0): copy θ4 = atan2(√Z, J) + atan2(R, P),
// own θ4 = atan2(−√Z, J) + atan2(R, P), both → 4.
void node2(const DensoPro1300Graph& g, const Inputs& in, Run& run)
{
    // Equals |p − c4·a|² up to rounding, without assuming that a has unit length.
    const RawTarget& t = in.t;
    const double wSquared = t.px * t.px + t.py * t.py + t.pz * t.pz +
                            g.c4 * g.c4 * (t.r13 * t.r13 + t.r23 * t.r23 + t.r33 * t.r33) -
                            2 * g.c4 * (t.px * t.r13 + t.py * t.r23 + t.pz * t.r33);
    run.visit(2, [&](int32_t index, Record&) {
        // c3 and s3 are the cosine and sine of θ3 here; the link constant is g.c3.
        const auto [c3, s3] = run.cosSin(index, kTheta3);
        const double p = -2 * g.b * g.d;
        const double rr = -2 * g.c2 * g.d * c3;
        const double j = wSquared - g.b * g.b - g.c2 * g.c2 - g.c3 * g.c3 - g.d * g.d + 2 * g.c2 * g.c3 * s3;
        if (isNotClearOfZero(std::abs(g.b * g.d) * 2) && isNotClearOfZero(std::abs(c3 * g.c2 * g.d) * 2) &&
            isNotClearOfZero(j)) {
            run.invalidate(index);
            return;
        }
        // The equation solved is P·cos θ4 + R·sin θ4 = J, that is cos(θ4 − base) = J / √(P² + R²).
        // For P = 3, R = 4 and J = 0 the root is 5, base is 0.927 and θ4 is base ± π/2. When J is
        // too large the root becomes 0 and both branches describe the same angle instead of
        // turning into NaN.
        const double root = branchRoot(p * p + rr * rr - j * j);
        const double base = std::atan2(rr, p);
        run.branch(index, kTheta4, std::atan2(root, j) + base, std::atan2(-root, j) + base, 4);
    });
}

// Node 4: filter, held back when |wx| ≤ 1e-6, |wy| ≤ 1e-6 and |b − d·C4| ≤ 1e-6 → 5.
void node4(const DensoPro1300Graph& g, const Inputs& in, Run& run)
{
    run.visit(4, [&](int32_t index, Record&) {
        // With the wrist on joint 1's axis and no offset left to match, node 5's equation reads 0
        // = 0 and any θ1 satisfies it. All three values must be near zero for that; one alone does
        // not stop the record.
        const double offset = g.b - g.d * run.cosSin(index, kTheta4).c;
        if (!(isNearZero(in.wx) && isNearZero(in.wy) && isNearZero(offset)))
            run.pass(index, 5);
    });
}

// Node 5: invalidated when not |wx| ≥ 1e-6, not |wy| ≥ 1e-6 and not |b − d·C4| ≥ 1e-6; otherwise
// with K = d·C4 − b and D = wx² + wy² − K² (√D taken as 0 when D < 0): copy θ1 = atan2(√D, K) +
// atan2(wx, −wy), own θ1 = atan2(−√D, K) + atan2(wx, −wy), both → 6.
void node5(const DensoPro1300Graph& g, const Inputs& in, Run& run)
{
    run.visit(5, [&](int32_t index, Record&) {
        const double c4 = run.cosSin(index, kTheta4).c;
        if (isNotClearOfZero(in.wx) && isNotClearOfZero(in.wy) && isNotClearOfZero(g.b - g.d * c4)) {
            run.invalidate(index);
            return;
        }
        // The equation is wx·sin θ1 − wy·cos θ1 = K. For wx = 0.5, wy = 0 and K = 0.3 the root is
        // 0.4 and base is π/2, so θ1 is 2.498 or 0.644; both have sin θ1 = 0.6 and give 0.5·0.6 =
        // 0.3.
        const double k = g.d * c4 - g.b;
        const double root = branchRoot(in.wx * in.wx + in.wy * in.wy - k * k);
        const double base = std::atan2(in.wx, -in.wy);
        run.branch(index, kTheta1, std::atan2(root, k) + base, std::atan2(-root, k) + base, 6);
    });
}

} // namespace

void DensoPro1300Graph::runNodeSteps(const RawTarget& t, GraphRun<kRecordSize>& run) const
{
    // b is not among the values handed over, so nodes 2, 4 and 5 take it from the graph itself.
    const Inputs in(c2, c3, d, c4, t);
    node2(*this, in, run);
    node4(*this, in, run);
    // This must follow node 2, because the lateral offset K depends on cos θ4.
    node5(*this, in, run);
    offset_wrist_tail::runFromNode6(in, run);
}

} // namespace orvo::raw_ik
