/*
 * Sets up the matrices from which the root angle θ1 is found, with θ5 and θ6 as the other two
 * unknowns. Fourteen equations are evaluated for given angles; the first eight express the
 * monomials in θ2, θ3 and θ4 through L, and the other six become the root equations once those
 * monomials are eliminated with G. The constant matrices come from tables of link expressions, the
 * rest from expanding calcRootRows in half angles. Row order therefore ties the tables,
 * calcRootRows and the final split together.
 */
#include "denso_cvr038_graph.h"

#include <Eigen/Geometry>

namespace orvo::raw_ik {

namespace {

using Eigen::Vector3d;
using Graph = DensoCVR038Graph;

// Nonzero entries of a constant matrix of the root system, as functions of the links.
struct Entry
{
    int row, col;
    // The lambdas capture nothing, so they convert to plain function pointers and the tables can
    // be constexpr.
    double (*value)(const Graph&);
};

// L: the coefficients of the eight monomials that carry θ2, θ3 and θ4 in eight of the equations
// (singular exactly when c2 = 0 or a2 = 0).
constexpr Entry kLEntries[] = {
    {0, 3, [](const Graph& k) { return -k.c2; }},
    {0, 6, [](const Graph& k) { return k.b; }},
    {0, 7, [](const Graph& k) { return -k.a2; }},
    {1, 2, [](const Graph& k) { return -k.c2; }},
    {1, 6, [](const Graph& k) { return -k.a2; }},
    {1, 7, [](const Graph& k) { return -k.b; }},
    {2, 4, [](const Graph& k) { return k.c2; }},
    {3, 6, [](const Graph&) { return -1.0; }},
    {4, 7, [](const Graph&) { return 1.0; }},
    {5, 5, [](const Graph& k) { return 2.0 * k.c2 * k.a2; }},
    {6, 1, [](const Graph& k) { return -k.c2; }},
    {7, 0, [](const Graph& k) { return -k.c2; }},
};

// G: the coefficients of the same monomials in the six root equations (rows 0 and 1 hold none).
constexpr Entry kGEntries[] = {
    {2, 5, [](const Graph& k) { return k.c2; }},
    {3, 2, [](const Graph& k) { return 2.0 * k.a2 * k.c2; }},
    {3, 3, [](const Graph& k) { return 2.0 * k.b * k.c2; }},
    {3, 6, [](const Graph& k) { return k.a2 * k.a2 - k.b * k.b + k.c2 * k.c2; }},
    {3, 7, [](const Graph& k) { return 2.0 * k.a2 * k.b; }},
    {4, 2, [](const Graph& k) { return 2.0 * k.b * k.c2; }},
    {4, 3, [](const Graph& k) { return -2.0 * k.a2 * k.c2; }},
    {4, 6, [](const Graph& k) { return 2.0 * k.a2 * k.b; }},
    {4, 7, [](const Graph& k) { return -k.a2 * k.a2 + k.b * k.b - k.c2 * k.c2; }},
    {5, 4, [](const Graph& k) { return -2.0 * k.b * k.c2; }},
};

} // namespace

Eigen::Matrix<double, 14, 1> DensoCVR038Graph::calcRootRows(const RawTarget& t, CosSin theta1, CosSin theta5,
                                                            CosSin theta6) const
{
    // The target seen from its own frame: f is the point w = p − c4·a and ρ joint 1's normal j1.
    const Vector3d f(t.r11 * t.px + t.r21 * t.py + t.r31 * t.pz, t.r12 * t.px + t.r22 * t.py + t.r32 * t.pz,
                     t.r13 * t.px + t.r23 * t.py + t.r33 * t.pz - c4);
    // In the target's frame f does not depend on any joint, ρ depends on θ1 alone and u1 to u3 on
    // θ5 and θ6 alone. This keeps each row at most linear in the cosine and sine of each angle, so
    // the half-angle form stops at degree two.
    const Vector3d rho(theta1.c * t.r21 - theta1.s * t.r11, theta1.c * t.r22 - theta1.s * t.r12,
                       theta1.c * t.r23 - theta1.s * t.r13);
    const double ca = theta5.c, sa = theta5.s, cb = theta6.c, sb = theta6.s;
    // u1, u2 and u3 are the z, x and y axes of the frame after joint 4, seen from the target. They
    // are orthonormal, with u3 along joint 5's axis.
    const Vector3d u1(sa * cb, -sa * sb, ca);
    const Vector3d u2(ca * cb, -ca * sb, -sa);
    const Vector3d u3(sb, cb, 0.0);

    const double ff = f.dot(f);
    const double rf = rho.dot(f);
    const Vector3d rxf = rho.cross(f);
    // For kk = |f|² this is |f|² times ρ mirrored in the plane normal to f. ρ enters each term
    // once, which keeps the result linear in cos θ1 and sin θ1.
    const auto s = [&](double kk) -> Vector3d { return kk * rho - 2.0 * rf * f; };

    Eigen::Matrix<double, 14, 1> rows;
    rows[0] = -f.dot(u2);
    rows[1] = -d - f.dot(u3);
    rows[2] = c3 + f.dot(u1);
    rows[3] = rho.dot(u2);
    rows[4] = rho.dot(u3);
    // This is |f + d·u3 + c3·u1|² − a2² − b² − c2², which equals 2·c2·a2·cos θ3 at a solution; L's
    // entry (5, 5) carries the matching factor.
    rows[5] = -a2 * a2 - b * b - c2 * c2 + c3 * c3 + d * d + ff + 2.0 * d * f.dot(u3) + 2.0 * c3 * f.dot(u1);
    rows[6] = d * rho.dot(u1) - c3 * rho.dot(u3) - rxf.dot(u2);
    rows[7] = c3 * rho.dot(u2) - rxf.dot(u3);
    rows[8] = -rho.dot(u1);
    // At a solution ρ·f = b − d·cos θ4, ρ·u3 = cos θ4 and ρ·u1 = 0, so the row reads b − (b −
    // d·cos θ4) − d·cos θ4 = 0. That is why G needs no entry in its row 1.
    rows[9] = b - rf - d * rho.dot(u3) - c3 * rho.dot(u1);
    rows[10] = a2 + rxf.dot(u1) + d * rho.dot(u2);
    rows[11] = 2.0 * d * rxf.dot(u1) - 2.0 * c3 * rxf.dot(u3) + s(c3 * c3 + d * d + ff).dot(u2);
    rows[12] = -2.0 * d * rf - 2.0 * c3 * d * rho.dot(u1) + 2.0 * c3 * rxf.dot(u2) + s(c3 * c3 - d * d + ff).dot(u3);
    rows[13] = 2.0 * c3 * rf + 2.0 * c3 * d * rho.dot(u3) + 2.0 * d * rxf.dot(u2) - s(d * d - c3 * c3 + ff).dot(u1);
    return rows;
}

void DensoCVR038Graph::buildRootSystem(const RawTarget& t, RootSystem& system) const
{
    // Just the nonzero entries are written, so a reused system would keep stale values elsewhere
    // unless it is zeroed first.
    for (const Entry& entry : kLEntries)
        system.L(entry.row, entry.col) = entry.value(*this);
    for (const Entry& entry : kGEntries)
        system.G(entry.row, entry.col) = entry.value(*this);

    Eigen::Matrix<double, 14, 9> x2, x1, x0;
    expandHalfAngleRows<14>(
        [&](CosSin theta1, CosSin theta5, CosSin theta6) { return calcRootRows(t, theta1, theta5, theta6); }, x2, x1,
        x0);
    // x2, x1 and x0 belong to the second, first and zeroth power of θ1's half-angle tangent. The
    // split at row 8 must follow the order of calcRootRows.
    system.N2 = x2.topRows<8>();
    system.N1 = x1.topRows<8>();
    system.N0 = x0.topRows<8>();
    system.H2 = x2.bottomRows<6>();
    system.H1 = x1.bottomRows<6>();
    system.H0 = x0.bottomRows<6>();
}

} // namespace orvo::raw_ik
