#include "abb_crb_arm.h"

#include <Eigen/Geometry>

namespace orvo::raw_ik::abb_crb {

namespace {

using Eigen::Vector3d;

// Nonzero entries of the elimination matrix L: the coefficients of the eight monomials that carry
// θ2, θ3 and θ4 in eight of the arm's fourteen equations (determinant −2·c2⁶·a2).
struct LEntry
{
    int row, col;
    double (*value)(const Links&);
};
constexpr LEntry kLEntries[] = {
    {0, 3, [](const Links& k) { return -k.c2; }},
    {0, 7, [](const Links& k) { return -k.a2; }},
    {1, 2, [](const Links& k) { return -k.c2; }},
    {1, 6, [](const Links& k) { return -k.a2; }},
    {2, 4, [](const Links& k) { return k.c2; }},
    {3, 6, [](const Links&) { return -1.0; }},
    {4, 7, [](const Links&) { return 1.0; }},
    {5, 5, [](const Links& k) { return 2.0 * k.c2 * k.a2; }},
    {6, 1, [](const Links& k) { return -k.c2; }},
    {7, 0, [](const Links& k) { return -k.c2; }},
};

} // namespace

WristPoint calcWristPoint(const Links& k, const RawTarget& t, CosSin theta6)
{
    const double c6 = theta6.c;
    const double s6 = theta6.s;
    return {t.px - k.zF * t.r11 * c6 + k.zF * t.r12 * s6 - k.c4 * t.r13,
            t.py - k.zF * t.r21 * c6 + k.zF * t.r22 * s6 - k.c4 * t.r23,
            t.pz - k.zF * t.r31 * c6 + k.zF * t.r32 * s6 - k.c4 * t.r33};
}

Eigen::Matrix<double, 6, 1> calcRootRows(const Links& k, const RawTarget& t, CosSin theta6, CosSin theta1, CosSin theta5)
{
    const Vector3d n(t.r11, t.r21, t.r31);
    const Vector3d o(t.r12, t.r22, t.r32);
    const Vector3d a(t.r13, t.r23, t.r33);
    const Vector3d p(t.px, t.py, t.pz);
    const Vector3d i1(theta1.c, theta1.s, 0.0);
    const Vector3d j1(-theta1.s, theta1.c, 0.0);

    // At a solution d is joint 4's axis, f joint 5's, g = d × f, and V runs from joint 2 to the
    // start of the forearm: V = c2·(upper-arm direction) + a2·(direction after joint 3).
    const Vector3d e = theta6.c * n - theta6.s * o;
    const Vector3d f = theta6.s * n + theta6.c * o;
    const Vector3d d = theta5.c * a + theta5.s * e;
    const Vector3d g = theta5.s * a - theta5.c * e;
    const Vector3d w = p - k.zF * e - k.c4 * a;
    const Vector3d v = w + k.c3 * d - k.a1 * i1;

    const double vv = v.dot(v);
    const double c2a2 = k.c2 * k.c2 - k.a2 * k.a2;
    Eigen::Matrix<double, 6, 1> rows;
    rows[0] = -j1.dot(d);
    rows[1] = -j1.dot(v);
    rows[2] = (vv - c2a2) / (2.0 * k.a2) + j1.dot(v.cross(d));
    rows[3] = -j1.dot(vv * g - 2.0 * v.dot(g) * v) + c2a2 * j1.dot(g) + 2.0 * k.a2 * v.dot(f);
    rows[4] = j1.dot(vv * f - 2.0 * v.dot(f) * v) - c2a2 * j1.dot(f) + 2.0 * k.a2 * v.dot(g);
    rows[5] = -j1.dot(vv * d - 2.0 * v.dot(d) * v);
    return rows;
}

void buildRootSystem(const Links& k, const RawTarget& t, RootSystem& system)
{
    for (const LEntry& entry : kLEntries)
        system.L(entry.row, entry.col) = entry.value(k);
    expandHalfAngleRows<6>(
        [&](CosSin theta6, CosSin theta1, CosSin theta5) { return calcRootRows(k, t, theta6, theta1, theta5); },
        system.H2, system.H1, system.H0);
}

} // namespace orvo::raw_ik::abb_crb
