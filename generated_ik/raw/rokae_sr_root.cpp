/*
 * Builds the matrices of the root problem for q1, as a quadratic in x = tan(q1/2) whose
 * coefficients carry q5 and q6. The constant matrices L and G take out eight monomials of q2, q3
 * and q4, so the system reads H(x) + G * inv(L) * N(x). One evaluation of the equations at fixed
 * q1 is repeated on three turned targets, and the coefficients of H and N are fitted to the
 * results.
 */
#include "rokae_sr_graph.h"

namespace orvo::raw_ik {

namespace {

using Matrix69 = Eigen::Matrix<double, 6, 9>;
using Matrix89 = Eigen::Matrix<double, 8, 9>;

// The target turned by a half turn about the base axis (q1 = pi): the coefficient of x^2.
RawTarget halfTurn(RawTarget t)
{
    // The third row and pz stay as they are, since a turn about the base z axis does not change
    // them.
    t.r11 = -t.r11, t.r12 = -t.r12, t.r13 = -t.r13, t.px = -t.px;
    t.r21 = -t.r21, t.r22 = -t.r22, t.r23 = -t.r23, t.py = -t.py;
    return t;
}

// The target turned back by a quarter turn about the base axis (q1 = pi/2).
RawTarget quarterTurn(RawTarget t)
{
    // Both rows are rewritten from each other, so the old values must be kept: (px, py) = (0.3,
    // 0.1) becomes (0.1, -0.3).
    const RawTarget s = t;
    t.r11 = s.r21, t.r12 = s.r22, t.r13 = s.r23, t.px = s.py;
    t.r21 = -s.r11, t.r22 = -s.r12, t.r23 = -s.r13, t.py = -s.px;
    return t;
}

// The six equations of target t (q1 = 0 in joint 1's frame) split as D + G * inv(L) * b: the
// direct part d and the right-hand sides b of the eight eliminated monomials of q2, q3 and q4.
void calcEquationParts(const RokaeSRGraph& k, const RawTarget& t, Matrix69& d, Matrix89& b)
{
    const double c3 = k.c3, c4 = k.c4, yW = k.yW, a2 = k.a2, c2E = k.c2E;
    const double r11 = t.r11, r12 = t.r12, r13 = t.r13, r21 = t.r21, r22 = t.r22, r23 = t.r23;
    const double r31 = t.r31, r32 = t.r32, r33 = t.r33, px = t.px, py = t.py, pz = t.pz;

    // u = R^T p and its squared length uu do not change when the target turns about the base axis.
    // That keeps g2 (py for an orthonormal R) and h1 to h3 of first degree in the turned rows,
    // which the fit in x relies on.
    const double u1 = r11 * px + r21 * py + r31 * pz;
    const double u2 = r12 * px + r22 * py + r32 * pz;
    const double u3 = r13 * px + r23 * py + r33 * pz;
    const double g2 = r21 * u1 + r22 * u2 + r23 * u3;
    const double uu = u1 * u1 + u2 * u2 + u3 * u3;
    const double h1 = uu * r21 - 2.0 * u1 * g2;
    const double h2 = uu * r22 - 2.0 * u2 * g2;
    const double h3 = uu * r23 - 2.0 * u3 * g2;
    // The 2x2 minors of rows 1 and 2 are also unchanged by the turn, so these products stay first
    // degree too.
    const double w12 = px * (r11 * r22 - r12 * r21) + pz * (r31 * r22 - r21 * r32);
    const double w13 = px * (r11 * r23 - r13 * r21) + pz * (r31 * r23 - r21 * r33);
    const double w23 = px * (r12 * r23 - r13 * r22) + pz * (r32 * r23 - r22 * r33);

    const double cp = c3 + c4;
    const double cm = c3 - c4;
    const double cpp = cp * cp + yW * yW;
    const double cmp = cm * cm + yW * yW;
    const double cpm = cp * cp - yW * yW;
    const double cmm = cm * cm - yW * yW;
    const double dm = c4 * c4 - c3 * c3 - yW * yW;
    const double dp = c4 * c4 - c3 * c3 + yW * yW;
    // Cosine law over c2E and a2, which enclose q3. At q5 = q6 = 0 the last column of row 5 is |p
    // + (c3 - c4) R e_z + yW R e_y|^2 - a2^2 - c2E^2, equal to 2 * a2 * c2E * cos q3.
    const double b5c = uu + yW * yW - a2 * a2 - c2E * c2E;

    // Eigen fills row by row, nine entries each, whatever the line breaks. With t5 = tan(q5/2) and
    // t6 = tan(q6/2) the columns stand for t5^2 t6^2, t5^2 t6, t5^2, t5 t6^2, t5 t6, t5, t6^2, t6,
    // 1.
    b << -u1, -2 * u2, u1, 2 * u3 - 2 * c4, 0, 2 * u3 - 2 * c4, u1, 2 * u2, -u1,
        u2 - yW, -2 * u1, -u2 - yW, 0, 0, 0, u2 - yW, -2 * u1, -u2 - yW,
        cp - u3, 0, cp - u3, -2 * u1, -4 * u2, 2 * u1, cm + u3, 0, cm + u3,
        r21, 2 * r22, -r21, -2 * r23, 0, -2 * r23, -r21, -2 * r22, r21,
        -r22, 2 * r21, r22, 0, 0, 0, -r22, 2 * r21, r22,
        b5c - 2 * cp * u3 - 2 * yW * u2 + cp * cp, 4 * yW * u1, b5c - 2 * cp * u3 + 2 * yW * u2 + cp * cp,
        -4 * c3 * u1, -8 * c3 * u2, 4 * c3 * u1,
        b5c + 2 * cm * u3 - 2 * yW * u2 + cm * cm, 4 * yW * u1, b5c + 2 * cm * u3 + 2 * yW * u2 + cm * cm,
        w23 + cp * r22 - yW * r23, -2 * w13 - 2 * cp * r21, -w23 - cp * r22 - yW * r23,
        -2 * w12 - 2 * yW * r21, -4 * yW * r22, -2 * w12 + 2 * yW * r21,
        -w23 + cm * r22 + yW * r23, 2 * w13 - 2 * cm * r21, w23 - cm * r22 + yW * r23,
        w13 + cp * r21, 2 * w23 + 2 * cp * r22, -w13 - cp * r21, -2 * c3 * r23, 0, -2 * c3 * r23,
        w13 - cm * r21, 2 * w23 - 2 * cm * r22, -w13 + cm * r21;

    // Same column order as b. Row 0 is -(r21 c6 s5 - r22 s6 s5 + r23 c5) * (1 + t5^2) * (1 +
    // t6^2), zero because Ry(q23) Rz(-q4) has no y component in its third column.
    d << r23, 0, r23, 2 * r21, 4 * r22, -2 * r21, -r23, 0, -r23,
        cp * r23 + yW * r22 - g2, -2 * yW * r21, cp * r23 - yW * r22 - g2, 2 * c3 * r21, 4 * c3 * r22,
        -2 * c3 * r21, -cm * r23 + yW * r22 - g2, -2 * yW * r21, -cm * r23 - yW * r22 - g2,
        a2 + w12 + yW * r21, 2 * yW * r22, a2 + w12 - yW * r21, 2 * w23 + 2 * c4 * r22 - 2 * yW * r23,
        -4 * w13 - 4 * c4 * r21, -2 * w23 - 2 * c4 * r22 - 2 * yW * r23, a2 - w12 - yW * r21, -2 * yW * r22,
        a2 - w12 + yW * r21,
        h1 + cpp * r21 + 2 * cp * w13 + 2 * yW * w12, 2 * h2 + 2 * cpp * r22 + 4 * cp * w23,
        -h1 - cpp * r21 - 2 * cp * w13 + 2 * yW * w12,
        -2 * h3 + 2 * dm * r23 + 4 * c4 * yW * r22 - 4 * c4 * g2 + 4 * yW * w23, -8 * yW * (w13 + c4 * r21),
        -2 * h3 + 2 * dm * r23 - 4 * c4 * yW * r22 - 4 * c4 * g2 - 4 * yW * w23,
        -h1 - cmp * r21 + 2 * cm * w13 - 2 * yW * w12, -2 * h2 - 2 * cmp * r22 + 4 * cm * w23,
        h1 + cmp * r21 - 2 * cm * w13 - 2 * yW * w12,
        -h2 - cpm * r22 + 2 * cp * yW * r23 - 2 * cp * w23 - 2 * yW * g2, 2 * h1 + 2 * cpm * r21 + 4 * cp * w13,
        h2 + cpm * r22 + 2 * cp * yW * r23 + 2 * cp * w23 - 2 * yW * g2, 4 * c3 * (w12 + yW * r21),
        8 * c3 * yW * r22, 4 * c3 * (w12 - yW * r21),
        -h2 - cmm * r22 - 2 * cm * yW * r23 + 2 * cm * w23 - 2 * yW * g2, 2 * h1 + 2 * cmm * r21 - 4 * cm * w13,
        h2 + cmm * r22 - 2 * cm * yW * r23 - 2 * cm * w23 - 2 * yW * g2,
        h3 - cpm * r23 - 2 * cp * yW * r22 + 2 * cp * g2 - 2 * yW * w23, 4 * yW * (w13 + cp * r21),
        h3 - cpm * r23 + 2 * cp * yW * r22 + 2 * cp * g2 + 2 * yW * w23,
        2 * h1 + 2 * dp * r21 + 4 * c4 * w13 + 4 * yW * w12, 4 * h2 + 4 * dp * r22 + 8 * c4 * w23,
        -2 * h1 - 2 * dp * r21 - 4 * c4 * w13 + 4 * yW * w12,
        -h3 + cmm * r23 - 2 * cm * yW * r22 + 2 * cm * g2 + 2 * yW * w23, 4 * yW * (cm * r21 - w13),
        -h3 + cmm * r23 + 2 * cm * yW * r22 + 2 * cm * g2 - 2 * yW * w23;

}

} // namespace

void RokaeSRGraph::buildRootSystem(const RawTarget& target, RootSystem& system) const
{
    // Only nonzero entries are written. Rows 3 and 4 give monomials 6 and 7 directly, from which
    // rows 1 and 0 give 2 and 3. The determinant has magnitude 2 * a2 * c2E^6, so a2 and c2E must
    // both be nonzero.
    system.L(0, 3) = -c2E;
    system.L(0, 7) = -a2;
    system.L(1, 2) = -c2E;
    system.L(1, 6) = -a2;
    system.L(2, 4) = c2E;
    system.L(3, 6) = -1.0;
    system.L(4, 7) = 1.0;
    system.L(5, 5) = 2.0 * a2 * c2E;
    system.L(6, 1) = -c2E;
    system.L(7, 0) = -c2E;

    // Rows 2 to 4 take the eliminated monomials; rows 0, 1 and 5 are direct.
    const double lengthsSq = a2 * a2 + c2E * c2E;
    system.G(2, 5) = c2E;
    system.G(3, 2) = 2.0 * a2 * c2E;
    system.G(3, 6) = lengthsSq;
    system.G(4, 3) = -2.0 * a2 * c2E;
    system.G(4, 7) = -lengthsSq;

    // (1 + x^2) * F(Rz(q1)^-1 * T) is quadratic in x = tan(q1/2) because the equations are affine in
    // the rows a turn about the base axis mixes; its coefficients follow from q1 = 0, pi and pi/2.
    calcEquationParts(*this, target, system.H0, system.N0);
    // As x grows without bound, F tends to its value at q1 = pi, which is therefore the x^2
    // coefficient.
    calcEquationParts(*this, halfTurn(target), system.H2, system.N2);
    Matrix69 dQuarter;
    Matrix89 bQuarter;
    calcEquationParts(*this, quarterTurn(target), dQuarter, bQuarter);
    // At x = 1 the factor 1 + x^2 is 2, so 2F = H0 + H1 + H2; H0 and H2 must be filled first. An
    // entry 1 + 2 cos q1 + 3 sin q1 gives H0 = 3, H2 = -1, quarter value 4, and H1 = 8 - 3 + 1 =
    // 6.
    system.H1 = 2.0 * dQuarter - system.H0 - system.H2;
    system.N1 = 2.0 * bQuarter - system.N0 - system.N2;
}

} // namespace orvo::raw_ik
