#include <cmath>

#include <Eigen/LU>

#include "rokae_sr_graph.h"

namespace orvo {

namespace {

using Row9 = Eigen::Matrix<double, 1, 9>;
using Matrix69 = Eigen::Matrix<double, 6, 9>;
using Matrix89 = Eigen::Matrix<double, 8, 9>;

// The rotation rows and the position that enter the root equations. The first two rows and
// px, py are what a turn about the base axis mixes; r31..r33 and pz stay.
struct RowsAndPosition
{
    double r11, r12, r13, r21, r22, r23, r31, r32, r33, px, py, pz;
};

RowsAndPosition readRows(const Eigen::Matrix4d& t)
{
    return {t(0, 0), t(0, 1), t(0, 2), t(1, 0), t(1, 1), t(1, 2),
            t(2, 0), t(2, 1), t(2, 2), t(0, 3), t(1, 3), t(2, 3)};
}

// The target turned by a half turn about the base axis: x = tan(q1/2) at infinity.
RowsAndPosition halfTurn(const RowsAndPosition& t)
{
    return {-t.r11, -t.r12, -t.r13, -t.r21, -t.r22, -t.r23, t.r31, t.r32, t.r33, -t.px, -t.py, t.pz};
}

// The target turned back by a quarter turn about the base axis: x = 1.
RowsAndPosition quarterTurn(const RowsAndPosition& t)
{
    return {t.r21, t.r22, t.r23, -t.r11, -t.r12, -t.r13, t.r31, t.r32, t.r33, t.py, -t.px, t.pz};
}

// The elimination matrix of q2, q3 and q4; it holds link constants only.
Eigen::Matrix<double, 8, 8> eliminationMatrix(const RokaeSrLinks& k)
{
    Eigen::Matrix<double, 8, 8> l = Eigen::Matrix<double, 8, 8>::Zero();
    l(0, 3) = -k.c2E;
    l(0, 7) = -k.a2;
    l(1, 2) = -k.c2E;
    l(1, 6) = -k.a2;
    l(2, 4) = k.c2E;
    l(3, 6) = -1.0;
    l(4, 7) = 1.0;
    l(5, 5) = 2.0 * k.a2 * k.c2E;
    l(6, 1) = -k.c2E;
    l(7, 0) = -k.c2E;
    return l;
}

// Six equations in q1 (through the target, turned into joint 1's frame), q5 and q6 (through the
// monomials); q2, q3 and q4 enter through the right-hand sides b and the inverse elimination matrix.
Matrix69 calcEquations(const RokaeSrLinks& k, const Eigen::Matrix<double, 8, 8>& j, const RowsAndPosition& t)
{
    const double c3 = k.c3, c4 = k.c4, yW = k.yW, a2 = k.a2, c2E = k.c2E;
    const double r11 = t.r11, r12 = t.r12, r13 = t.r13, r21 = t.r21, r22 = t.r22, r23 = t.r23;
    const double r31 = t.r31, r32 = t.r32, r33 = t.r33, px = t.px, py = t.py, pz = t.pz;

    const double u1 = r11 * px + r21 * py + r31 * pz;
    const double u2 = r12 * px + r22 * py + r32 * pz;
    const double u3 = r13 * px + r23 * py + r33 * pz;
    const double g2 = r21 * u1 + r22 * u2 + r23 * u3;
    const double uu = u1 * u1 + u2 * u2 + u3 * u3;
    const double h1 = uu * r21 - 2.0 * u1 * g2;
    const double h2 = uu * r22 - 2.0 * u2 * g2;
    const double h3 = uu * r23 - 2.0 * u3 * g2;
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
    const double b5c = uu + yW * yW - a2 * a2 - c2E * c2E;

    Matrix89 b;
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

    Matrix69 f;
    f << r23, 0, r23, 2 * r21, 4 * r22, -2 * r21, -r23, 0, -r23,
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

    const double lengthsSq = a2 * a2 + c2E * c2E;
    f.row(2) += c2E * (j.row(5) * b);
    f.row(3) += 2 * a2 * c2E * (j.row(2) * b) + lengthsSq * (j.row(6) * b);
    f.row(4) += -2 * a2 * c2E * (j.row(3) * b) - lengthsSq * (j.row(7) * b);
    return f;
}

} // namespace

bool calcRokaeSrRootCoefficients(const RokaeSrLinks& links, const Eigen::Matrix4d& rawTarget,
                                 RokaeSrRootCoefficients& coefficients)
{
    const Eigen::Matrix<double, 8, 8> inverse = eliminationMatrix(links).partialPivLu().inverse();
    if (!inverse.allFinite())
        return false;

    // (1 + x^2) * F(Rz(q1)^-1 * T) is quadratic in x = tan(q1/2) because F is affine in the mixed
    // rows; its three coefficients follow from F at q1 = 0, pi and pi/2.
    const RowsAndPosition target = readRows(rawTarget);
    coefficients.x0 = calcEquations(links, inverse, target);
    coefficients.x2 = calcEquations(links, inverse, halfTurn(target));
    coefficients.x1 = 2.0 * calcEquations(links, inverse, quarterTurn(target)) - coefficients.x0 - coefficients.x2;
    return true;
}

} // namespace orvo
