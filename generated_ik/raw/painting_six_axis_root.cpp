/*
 * Turns the arm constants and one target into the coefficient matrices of equations in the
 * half-angle tangents of theta2, theta3 and theta4. Wrist points and dot products of the target's
 * columns come first, then the coupling matrices L and G, then N and H with one matrix per power
 * of x. The matrices for x⁰ start as copies of those for x², after which the rows with cos theta4
 * are corrected, so the x² matrices must be complete before they are copied.
 */
#include <cmath>

#include "painting_six_axis_graph.h"

namespace orvo::raw_ik {

void PaintingSixAxisGraph::buildRootSystem(const RawTarget& t, RootSystem& system) const
{
    const PaintingSixAxisGraph& k = *this;
    const double r11 = t.r11, r12 = t.r12, r13 = t.r13;
    const double r21 = t.r21, r22 = t.r22, r23 = t.r23;
    const double r31 = t.r31, r32 = t.r32, r33 = t.r33;
    const double px = t.px, py = t.py, pz = t.pz;
    const double k1 = k.k1, k2 = k.k2, k3 = k.k3, k4 = k.k4;
    const double s5 = std::sin(k.k5), c5 = std::cos(k.k5), s6 = std::sin(k.k6), c6 = std::cos(k.k6);

    // w is the point joint 6 does not move, v the wrist point at the second tilt; L couples the
    // eight monomials of theta1, theta5 and theta6 that the six equations share, and G, N, H hold
    // the rest, so that each coefficient of x = tan(theta4/2) is H + G * inv(L) * N.
    const double lambda = k3 * s6;
    // lambda and kappa split the wrist link k3 into its parts across and along the approach axis
    // a, so v is w moved back by kappa along a. lambda must not be 0: rows 2 and 5 of L would
    // vanish and L would have no inverse.
    const double kappa = k3 * c6;
    const double wx = px - k4 * r13, wy = py - k4 * r23, wz = pz - k4 * r33;
    const double vx = px - (k4 + kappa) * r13, vy = py - (k4 + kappa) * r23, vz = pz - (k4 + kappa) * r33;
    // For an orthonormal target nu and alpha2 are 1 and no, na and oa are 0. They are computed all
    // the same, so a target that is slightly off carries its deviation into the coefficients.
    const double nu = r11 * r11 + r21 * r21 + r31 * r31;
    const double alpha2 = r13 * r13 + r23 * r23 + r33 * r33;
    const double no = r11 * r12 + r21 * r22 + r31 * r32;
    const double na = r11 * r13 + r21 * r23 + r31 * r33;
    const double oa = r12 * r13 + r22 * r23 + r32 * r33;
    const double nw = r11 * wx + r21 * wy + r31 * wz;
    const double ow = r12 * wx + r22 * wy + r32 * wz;
    const double nv = r11 * vx + r21 * vy + r31 * vz;
    const double ov = r12 * vx + r22 * vy + r32 * vz;
    const double av = r13 * vx + r23 * vy + r33 * vz;
    const double ll = lambda * lambda, kk = kappa * kappa;
    const double bigW = vx * vx + vy * vy + vz * vz + ll * nu - k1 * k1 - k2 * k2;
    const double sum = k1 * k1 + k2 * k2, diff = k1 * k1 - k2 * k2, prod = k1 * k2;

    // Rows 0 and 1, 3 and 4, 6 and 7 are pairs: the second is the first with joint 1 turned by
    // 90°, so columns 2, 3, 5 move to 0, 1, 4, and 0, 1, 4 move to 2, 3, 5 negated. A changed
    // entry needs the same change in its partner. Rows 2 and 5 use columns 6 and 7 alone; the
    // determinant of that block is 2 lambda² (r31 ov - r32 nv), so whether L can be inverted
    // depends on the target.
    system.L << -lambda * r21, -lambda * r22, -lambda * r11, -lambda * r12, vy, vx, 0, 0,
        -lambda * r11, -lambda * r12, lambda * r21, lambda * r22, vx, -vy, 0, 0,
        0, 0, 0, 0, 0, 0, -lambda * r31, -lambda * r32,
        s6 * r21, s6 * r22, s6 * r11, s6 * r12, c6 * r23, c6 * r13, 0, 0,
        s6 * r11, s6 * r12, -s6 * r21, -s6 * r22, c6 * r13, -c6 * r23, 0, 0,
        0, 0, 0, 0, 0, 0, -2 * lambda * nv, -2 * lambda * ov,
        s6 * (r31 * wx - r11 * wz), s6 * (r32 * wx - r12 * wz), s6 * (r21 * wz - r31 * wy),
        s6 * (r22 * wz - r32 * wy), c6 * (r33 * px - r13 * pz), c6 * (r23 * pz - r33 * py), 0, 0,
        s6 * (r21 * wz - r31 * wy), s6 * (r22 * wz - r32 * wy), s6 * (r11 * wz - r31 * wx),
        s6 * (r12 * wz - r32 * wx), c6 * (r23 * pz - r33 * py), c6 * (r13 * pz - r33 * px), 0, 0;

    const double wyy = wy * wy - wx * wx - wz * wz;
    const double wxx = wx * wx - wy * wy - wz * wz;
    // For an orthonormal target this reduces to s6 (r21 (|w|² - k3²) - 2 wy nw). With w = (0, 0.5,
    // 0), n = (0, 1, 0) and k3 = 0.1 both forms give -0.26 s6. u3, u4 and u6 are u1, u2 and u5
    // with the x and y components swapped.
    const double u1 = -s6 * (r21 * (wyy + ll * nu + kk * alpha2) + 2 * wy * (r11 * wx + r31 * wz) + 2 * kk * r23 * na
                             - 4 * kappa * na * wy);
    const double u2 = -s6 * (r22 * (wyy + ll * nu + kk * alpha2) + 2 * wy * (r12 * wx + r32 * wz) + 2 * ll * r21 * no
                             + 2 * kk * r23 * oa - 4 * kappa * oa * wy);
    const double u3 = -s6 * (r11 * (wxx + ll * nu + kk * alpha2) + 2 * wx * (r21 * wy + r31 * wz) + 2 * kk * r13 * na
                             - 4 * kappa * na * wx);
    const double u4 = -s6 * (r12 * (wxx + ll * nu + kk * alpha2) + 2 * wx * (r22 * wy + r32 * wz) + 2 * ll * r11 * no
                             + 2 * kk * r13 * oa - 4 * kappa * oa * wx);
    const double u5 = 2 * lambda * s6 * nu * wy
                      - c6 * (r23 * (wyy + kk * alpha2) + 2 * wy * (r13 * wx + r33 * wz) - 2 * kappa * alpha2 * wy)
                      - ll * c6 * (r23 * nu + 2 * r21 * na);
    const double u6 = 2 * lambda * s6 * nu * wx
                      - c6 * (r13 * (wxx + kk * alpha2) + 2 * wx * (r23 * wy + r33 * wz) - 2 * kappa * alpha2 * wx)
                      - ll * c6 * (r13 * nu + 2 * r11 * na);
    // Signed opposite to wyy and wxx, with the lambda and kappa squares already included, which is
    // why row 5 of G has no leading minus.
    const double wzz = wx * wx + wy * wy - wz * wz - ll * nu - kk * alpha2;

    // Rows 3 and 4 form the same quarter-turn pair as in L, so u1 to u6 each appear twice.
    system.G << 0, 0, 0, 0, 0, 0, r31 * s6, r32 * s6,
        0, 0, 0, 0, 0, 0, s6 * (nw - 2 * kappa * na), s6 * (ow - 2 * kappa * oa),
        0, 0, 0, 0, 0, 0, s6 * (r11 * wy - r21 * wx), s6 * (r12 * wy - r22 * wx),
        u1, u2, u3, u4, u5, u6, 0, 0,
        u3, u4, -u1, -u2, u6, -u5, 0, 0,
        0, 0, 0, 0, 0, 0,
        s6 * (r31 * wzz - 2 * wz * (r11 * wx + r21 * wy) - 2 * kk * r33 * na + 4 * kappa * na * wz),
        s6 * (r32 * wzz - 2 * wz * (r12 * wx + r22 * wy) - 2 * ll * r31 * no - 2 * kk * r33 * oa + 4 * kappa * oa * wz);

    // Column 3i + j belongs to tan(theta2/2)^i * tan(theta3/2)^j, after multiplying by both (1 +
    // tan²). Row 0 is k1 cos theta2 + k2 sin(theta2 - theta3): for k1 = 0.5, k2 = 0.4, theta2 =
    // 90°, theta3 = 0, columns 0, 3 and 6 add up to 0.5 + 0.8 - 0.5 = 0.8, and dividing by 2 gives
    // 0.4.
    system.N2 << k1, -2 * k2, k1, 2 * k2, 0, -2 * k2, -k1, 2 * k2, -k1,
        0, 0, 0, 0, 0, 0, 0, 0, 0,
        vz - k2, 0, vz + k2, 2 * k1, -4 * k2, 2 * k1, vz + k2, 0, vz - k2,
        0, -2 * c5, 0, 2 * c5, 0, -2 * c5, 0, 2 * c5, 0,
        s5, 0, s5, 0, 0, 0, s5, 0, s5,
        bigW, 4 * prod, bigW, 0, 0, 0, bigW, 4 * prod, bigW,
        -k2 * s5, 0, k2 * s5, 2 * k1 * s5, -4 * k2 * s5, 2 * k1 * s5, k2 * s5, 0, -k2 * s5,
        -k1 * c5, 0, k1 * c5, 0, 0, 0, -k1 * c5, 0, k1 * c5;
    // sin theta4 contributes 2x, so its terms land here with a factor 2. Rows 3 and 7 alone
    // contain it; the others depend on the system arriving zeroed.
    system.N1.row(3) << -2 * s5, 0, 2 * s5, 0, -8 * s5, 0, 2 * s5, 0, -2 * s5;
    system.N1.row(7) << -2 * k2 * s5, 4 * k1 * s5, -2 * k2 * s5, 0, 0, 0, -2 * k2 * s5, 4 * k1 * s5, -2 * k2 * s5;
    system.N0 = system.N2;
    // cos theta4 becomes 1 - x², so rows 4 and 6, proportional to it, change sign between x² and
    // x⁰. Rows without theta4 carry 1 + x² and stay equal.
    system.N0.row(4) = -system.N2.row(4);
    system.N0.row(6) = -system.N2.row(6);

    // eta, zeta and xi are free of theta2 and theta3, so each enters columns 0, 2, 6 and 8 of its
    // row with the same sign.
    const double eta = k2 * c5 + lambda * s6 * nu - c6 * av;
    const double zeta = c6 * (r23 * px - r13 * py);
    const double xi = -2 * lambda * s6 * nu * wz + ll * c6 * (r33 * nu + 2 * r31 * na)
                      - c6 * (r33 * (vx * vx + vy * vy - vz * vz) - 2 * vz * (r13 * vx + r23 * vy));

    // Same column order as N2. Row 1 is free of theta2: columns 3 to 5 are 0 and columns 6 to 8
    // repeat columns 0 to 2.
    system.H2 << c5 - r33 * c6, 0, -c5 - r33 * c6, 0, 4 * c5, 0, -c5 - r33 * c6, 0, c5 - r33 * c6,
        eta, -2 * k1 * c5, eta, 0, 0, 0, eta, -2 * k1 * c5, eta,
        k1 * s5 + zeta, -2 * k2 * s5, k1 * s5 + zeta, 2 * k2 * s5, 0, -2 * k2 * s5, -k1 * s5 + zeta, 2 * k2 * s5,
        -k1 * s5 + zeta,
        2 * prod * c5, -2 * sum * c5, 2 * prod * c5, -2 * diff * c5, 0, 2 * diff * c5, -2 * prod * c5, 2 * sum * c5,
        -2 * prod * c5,
        -sum * s5, 4 * prod * s5, -sum * s5, 0, 0, 0, -sum * s5, 4 * prod * s5, -sum * s5,
        diff * c5 + xi, 0, -diff * c5 + xi, 4 * prod * c5, -4 * sum * c5, 4 * prod * c5, -diff * c5 + xi, 0,
        diff * c5 + xi;
    system.H1.row(0) << 0, -4 * s5, 0, 4 * s5, 0, -4 * s5, 0, 4 * s5, 0;
    system.H1.row(1) << -2 * k1 * s5, 0, 2 * k1 * s5, 0, 0, 0, -2 * k1 * s5, 0, 2 * k1 * s5;
    system.H1.row(3) << -2 * diff * s5, 0, 2 * diff * s5, -8 * prod * s5, 8 * sum * s5, -8 * prod * s5, 2 * diff * s5, 0,
        -2 * diff * s5;
    system.H1.row(5) << 4 * prod * s5, -4 * sum * s5, 4 * prod * s5, -4 * diff * s5, 0, 4 * diff * s5, -4 * prod * s5,
        4 * sum * s5, -4 * prod * s5;
    system.H0 = system.H2;
    // Written out instead of negated because the row is mixed: the k1 and k2 terms go with cos
    // theta4 and flip, while zeta keeps its sign. Row 4 has cosine terms alone, so it can be
    // negated whole.
    system.H0.row(2) << -k1 * s5 + zeta, 2 * k2 * s5, -k1 * s5 + zeta, -2 * k2 * s5, 0, 2 * k2 * s5, k1 * s5 + zeta,
        -2 * k2 * s5, k1 * s5 + zeta;
    system.H0.row(4) = -system.H2.row(4);
}

} // namespace orvo::raw_ik
