/*
 * Turns a target pose into the equations of one arm, then carries candidate solutions through its
 * closed-form steps. buildRootSystem writes the matrices from which calcRootPolynomial forms the
 * three root coefficients. runNodeSteps works on records that already hold θ3: each node visits
 * the records waiting at its number and passes on, splits, holds back or invalidates them. θ4
 * follows from θ3 and θ1 from θ4, after which the shared offset-wrist tail takes over at node 6.
 */
#include "yaskawa_hc10_graph.h"

#include <cmath>

#include "offset_wrist_tail_nodes.h"
#include "wrist_cosine.h"

namespace orvo::raw_ik {

namespace {

using namespace offset_wrist_tail;

} // namespace

// Rows that are zero are not written: row 1 of N2, N1, N0 and H1, and row 4 of N1. The caller must
// therefore hand in a zeroed system, as findFor does, or stale entries would enter the equations.
void YaskawaHC10Graph::buildRootSystem(const RawTarget& t, RootSystem& s) const
{
    const double r11 = t.r11, r12 = t.r12, r21 = t.r21, r22 = t.r22, r31 = t.r31, r32 = t.r32;
    const double wx = t.px - c4 * t.r13, wy = t.py - c4 * t.r23, wz = t.pz - c4 * t.r33;
    // For orthonormal rotation columns nu is 1 and nDotO is 0, so the terms carrying nDotO vanish.
    const double nu = r11 * r11 + r21 * r21 + r31 * r31;
    const double nDotO = r11 * r12 + r21 * r22 + r31 * r32;
    const double nDotW = r11 * wx + r21 * wy + r31 * wz;
    const double oDotW = r12 * wx + r22 * wy + r32 * wz;
    const double d2nu = d * d * nu;
    const double q = wx * wx + wy * wy + wz * wz + d2nu - c2 * c2 - c3 * c3;
    const double sigma = c2 * c2 + c3 * c3;
    const double delta = c2 * c2 - c3 * c3;
    // With n the first rotation column, u1 is 2·wy·(n·w) − r21·(|w|² − d²·nu); u3 is the same with
    // x in place of y.
    const double u1 = r21 * (wy * wy - wx * wx - wz * wz + d2nu) + 2 * wy * (r11 * wx + r31 * wz);
    const double u2 = r22 * (wy * wy - wx * wx - wz * wz + d2nu) + 2 * wy * (r12 * wx + r32 * wz) + 2 * d * d * r21 * nDotO;
    const double u3 = r11 * (wx * wx - wy * wy - wz * wz + d2nu) + 2 * wx * (r21 * wy + r31 * wz);
    const double u4 = r12 * (wx * wx - wy * wy - wz * wz + d2nu) + 2 * wx * (r22 * wy + r32 * wz) + 2 * d * d * r11 * nDotO;
    const double dnu2 = 2 * d * nu;
    const double c2c3 = c2 * c3;

    // Rows 0 and 1, 3 and 4, 6 and 7 are pairs: the second is the first with y replaced by x and x
    // by −y, a quarter turn about z. Rows 3 and 4 of G pair the same way, so a sign changed in one
    // row must be carried into its partner.
    s.L.row(0) << d * r21, d * r22, d * r11, d * r12, wy, wx, 0, 0;
    s.L.row(1) << d * r11, d * r12, -d * r21, -d * r22, wx, -wy, 0, 0;
    s.L.row(2) << 0, 0, 0, 0, 0, 0, d * r31, d * r32;
    s.L.row(3) << -r21, -r22, -r11, -r12, 0, 0, 0, 0;
    s.L.row(4) << -r11, -r12, r21, r22, 0, 0, 0, 0;
    s.L.row(5) << 0, 0, 0, 0, 0, 0, 2 * d * nDotW, 2 * d * oDotW;
    s.L.row(6) << r11 * wz - r31 * wx, r12 * wz - r32 * wx, r31 * wy - r21 * wz, r32 * wy - r22 * wz, 0, 0, 0, 0;
    s.L.row(7) << r31 * wy - r21 * wz, r32 * wy - r22 * wz, r31 * wx - r11 * wz, r32 * wx - r12 * wz, 0, 0, 0, 0;

    s.G.row(0) << 0, 0, 0, 0, 0, 0, -r31, -r32;
    s.G.row(1) << 0, 0, 0, 0, 0, 0, -nDotW, -oDotW;
    s.G.row(2) << 0, 0, 0, 0, 0, 0, r21 * wx - r11 * wy, r22 * wx - r12 * wy;
    s.G.row(3) << u1, u2, u3, u4, dnu2 * wy, dnu2 * wx, 0, 0;
    s.G.row(4) << u3, u4, -u1, -u2, dnu2 * wx, -dnu2 * wy, 0, 0;
    s.G.row(5) << 0, 0, 0, 0, 0, 0, r31 * (wz * wz - wx * wx - wy * wy + d2nu) + 2 * wz * (r11 * wx + r21 * wy),
        r32 * (wz * wz - wx * wx - wy * wy + d2nu) + 2 * wz * (r12 * wx + r22 * wy) + 2 * d * d * r31 * nDotO;

    // N2, N1 and N0 hold the x², x and constant parts after multiplying through by (1 + x²)(1 +
    // tα²)(1 + tβ²). Row 5 shows the pattern: q, 4·c2c3 and q give q·(1 + x²) + 4·c2c3·x, which is
    // q + 2·c2c3·sin θ times 1 + x².
    s.N2.row(0) << c2, -2 * c3, -c2, 0, 0, 0, c2, -2 * c3, -c2;
    s.N2.row(2) << wz + c3, 2 * c2, wz - c3, 0, 0, 0, wz + c3, 2 * c2, wz - c3;
    s.N2.row(3) << 0, 0, 0, 2, 0, -2, 0, 0, 0;
    s.N2.row(4) << 1, 0, 1, 0, 0, 0, -1, 0, -1;
    s.N2.row(5) << q, 0, q, 0, 0, 0, q, 0, q;
    s.N2.row(6) << c3, 2 * c2, -c3, 0, 0, 0, -c3, -2 * c2, c3;
    s.N2.row(7) << 0, 0, 0, -2 * c3, 0, -2 * c3, 0, 0, 0;

    s.N1.row(0) << -2 * c3, 0, 2 * c3, 0, 0, 0, -2 * c3, 0, 2 * c3;
    s.N1.row(2) << 0, -4 * c3, 0, 0, 0, 0, 0, -4 * c3, 0;
    // A product of three sines becomes 2x·2tα·2tβ, hence the 8; together with the ±2 in N2 and N0
    // this row is sin α·cos(θ + β).
    s.N1.row(3) << 0, 0, 0, 0, -8, 0, 0, 0, 0;
    s.N1.row(5) << 4 * c2c3, 0, 4 * c2c3, 0, 0, 0, 4 * c2c3, 0, 4 * c2c3;
    s.N1.row(6) << 0, -4 * c3, 0, 0, 0, 0, 0, 4 * c3, 0;
    s.N1.row(7) << 0, 0, 0, 4 * c2, 0, 4 * c2, 0, 0, 0;

    s.N0.row(0) << c2, 2 * c3, -c2, 0, 0, 0, c2, 2 * c3, -c2;
    s.N0.row(2) << wz - c3, 2 * c2, wz + c3, 0, 0, 0, wz - c3, 2 * c2, wz + c3;
    s.N0.row(3) << 0, 0, 0, -2, 0, 2, 0, 0, 0;
    s.N0.row(4) << 1, 0, 1, 0, 0, 0, -1, 0, -1;
    s.N0.row(5) << q, 0, q, 0, 0, 0, q, 0, q;
    s.N0.row(6) << -c3, 2 * c2, c3, 0, 0, 0, c3, -2 * c2, -c3;
    s.N0.row(7) << 0, 0, 0, -2 * c3, 0, -2 * c3, 0, 0, 0;

    const double dnu = d * nu;
    const double dnuwz = 2 * d * nu * wz;
    s.H2.row(0) << 0, 0, 0, 0, -4, 0, 0, 0, 0;
    s.H2.row(1) << dnu, 0, dnu, 2 * c2, 0, 2 * c2, dnu, 0, dnu;
    s.H2.row(2) << c2, -2 * c3, -c2, 0, 0, 0, -c2, 2 * c3, c2;
    s.H2.row(3) << 0, 0, 0, 2 * delta, -8 * c2c3, -2 * delta, 0, 0, 0;
    s.H2.row(4) << -sigma, 0, -sigma, 0, 0, 0, sigma, 0, sigma;
    s.H2.row(5) << -dnuwz, 0, -dnuwz, 4 * c2c3, 4 * delta, -4 * c2c3, -dnuwz, 0, -dnuwz;

    // Row 1 is absent because it contains the root angle only through its cosine and a constant,
    // x² − 1 and x² + 1, neither of which has a linear term.
    s.H1.row(0) << 0, 0, 0, -4, 0, 4, 0, 0, 0;
    s.H1.row(2) << -2 * c3, 0, 2 * c3, 0, 0, 0, 2 * c3, 0, -2 * c3;
    s.H1.row(3) << 0, 0, 0, 0, 8 * sigma, 0, 0, 0, 0;
    s.H1.row(4) << 4 * c2c3, 0, 4 * c2c3, 0, 0, 0, -4 * c2c3, 0, -4 * c2c3;
    s.H1.row(5) << 0, 0, 0, -4 * sigma, 0, 4 * sigma, 0, 0, 0;

    s.H0.row(0) << 0, 0, 0, 0, 4, 0, 0, 0, 0;
    s.H0.row(1) << dnu, 0, dnu, -2 * c2, 0, -2 * c2, dnu, 0, dnu;
    s.H0.row(2) << c2, 2 * c3, -c2, 0, 0, 0, -c2, -2 * c3, c2;
    s.H0.row(3) << 0, 0, 0, -2 * delta, -8 * c2c3, 2 * delta, 0, 0, 0;
    s.H0.row(4) << -sigma, 0, -sigma, 0, 0, 0, sigma, 0, sigma;
    s.H0.row(5) << -dnuwz, 0, -dnuwz, 4 * c2c3, -4 * delta, -4 * c2c3, -dnuwz, 0, -dnuwz;
}

namespace {

// Node 2: filter, held back when θ3 is within 1e-6 of ±π/2 → 3.
void node2(Run& run)
{
    // Near ±π/2 the cosine of θ3 vanishes, and node 3 divides by it.
    run.visit(2, [&](int32_t index, Record& r) {
        if (!(isNear(r[kTheta3], kHalfPi) || isNear(r[kTheta3], -kHalfPi)))
            run.pass(index, 3);
    });
}

// Node 3: s = (|w|² − c2² − c3² − d² + 2·c2·c3·S3) / (2·c2·d·C3), |w|² expanded in p and a; if
// |s| ≤ 1: copy θ4 = −asin(s), own θ4 = π + asin(s), both → 4; otherwise invalidated.
void node3(const YaskawaHC10Graph& g, const Inputs& in, Run& run)
{
    const RawTarget& t = in.t;
    const double wSquared = t.px * t.px + t.py * t.py + t.pz * t.pz +
                            g.c4 * g.c4 * (t.r13 * t.r13 + t.r23 * t.r23 + t.r33 * t.r33) -
                            2 * g.c4 * (t.px * t.r13 + t.py * t.r23 + t.pz * t.r33);
    run.visit(3, [&](int32_t index, Record&) {
        const auto [c3, s3] = run.cosSin(index, kTheta3);
        // Taken as ±1 within rounding, inside as well: at θ4 = ±π/2 both branches then give the exact
        // value, where the arcsine of an argument just inside ±1 would be off by about 1e-5.
        double s = (wSquared - g.c2 * g.c2 - g.c3 * g.c3 - g.d * g.d + 2 * g.c2 * g.c3 * s3) / (2 * g.c2 * g.d * c3);
        if (!snapWristCosine(s)) {
            run.invalidate(index);
            return;
        }
        // Both branches have sine −s and opposite cosines: s = 0.5 gives −30° and 210°. The second
        // is not wrapped into (−π, π] here.
        const double angle = std::asin(s);
        run.branch(index, kTheta4, -angle, kPi + angle, 4);
    });
}

// Node 4: filter, held back when |d·C4| ≤ 1e-6, |wx| ≤ 1e-6 and |wy| ≤ 1e-6 → 5.
void node4(const YaskawaHC10Graph& g, const Inputs& in, Run& run)
{
    run.visit(4, [&](int32_t index, Record&) {
        // With d·C4, wx and wy all zero, the equation node 5 solves holds for every θ1.
        const double dc4 = g.d * run.cosSin(index, kTheta4).c;
        if (!(isNearZero(dc4) && isNearZero(in.wx) && isNearZero(in.wy)))
            run.pass(index, 5);
    });
}

// Node 5: invalidated when not |d·C4| ≥ 1e-6, not |wx| ≥ 1e-6 and not |wy| ≥ 1e-6; otherwise with
// D = wx² + wy² − (d·C4)² (√D taken as 0 when D < 0): copy θ1 = atan2(√D, d·C4) + atan2(wx, −wy),
// own θ1 = atan2(−√D, d·C4) + atan2(wx, −wy), both → 6.
void node5(const YaskawaHC10Graph& g, const Inputs& in, Run& run)
{
    run.visit(5, [&](int32_t index, Record&) {
        const double dc4 = g.d * run.cosSin(index, kTheta4).c;
        if (isNotClearOfZero(dc4) && isNotClearOfZero(in.wx) && isNotClearOfZero(in.wy)) {
            run.invalidate(index);
            return;
        }
        // Solves −wy·cos θ1 + wx·sin θ1 = d·C4. For wx = 0.3, wy = −0.4 and d·C4 = 0.3 the root is
        // 0.4 and the base 36.87°, giving θ1 = 90° and −16.26°. With a zero root both branches
        // point the same way.
        const double root = branchRoot(in.wx * in.wx + in.wy * in.wy - dc4 * dc4);
        const double base = std::atan2(in.wx, -in.wy);
        run.branch(index, kTheta1, std::atan2(root, dc4) + base, std::atan2(-root, dc4) + base, 6);
    });
}

} // namespace

void YaskawaHC10Graph::runNodeSteps(const RawTarget& t, GraphRun<kRecordSize>& run) const
{
    const Inputs in(c2, c3, d, c4, t);
    // The order is fixed, since each node consumes the records the previous one passed on.
    node2(run);
    node3(*this, in, run);
    node4(*this, in, run);
    node5(*this, in, run);
    offset_wrist_tail::runFromNode6(in, run);
}

} // namespace orvo::raw_ik
