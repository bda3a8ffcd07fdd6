/*
 * Checks the root system of the Denso CVR038 graph, where θ1 is the root joint and θ5 and θ6 are
 * the two angles kept beside it. The graph leaves part of the elimination to calcRootPolynomial,
 * which works through the matrix L; reducedRows holds the same result written out by hand as the
 * reference. The tests compare single coefficients first, then the full matrices, then the
 * residual at true joints. The last one covers the lengths at which L cannot be inverted.
 */
#include "generated_ik/raw/denso_cvr038_graph.h"

#include <cmath>

#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include "support/raw_graph_checks.h"

namespace orvo::raw_ik {
namespace {

using Sample = test::DensoCVR038Sample;

DensoCVR038Graph sampleGraph()
{
    const OffsetWristLinks l = Sample::links();
    return {l.c2, l.a2, l.b, l.c3, l.y5, l.c4};
}

RawTarget randomRawTarget(test::Random& random)
{
    const auto solver = Sample::create();
    return RawTarget(solver.toRawTarget(solver.computeFk(test::randomJoints(random))));
}

// The six root equations with the elimination carried out by hand: E0, E1 and the reduced rows
// F2 to F5 (x = θ1, α = θ5, β = θ6).
Eigen::Matrix<double, 6, 1> reducedRows(const DensoCVR038Graph& k, const RawTarget& t, CosSin x, CosSin alpha, CosSin beta)
{
    using Eigen::Vector3d;
    // f is the target position seen in the target's own axes, less c4 along its z axis.
    const Vector3d f(t.r11 * t.px + t.r21 * t.py + t.r31 * t.pz, t.r12 * t.px + t.r22 * t.py + t.r32 * t.pz,
                     t.r13 * t.px + t.r23 * t.py + t.r33 * t.pz - k.c4);
    // rho is the horizontal unit vector (−sin θ1, cos θ1, 0) seen in the same axes, so the rows
    // need θ1 only through it.
    const Vector3d rho(x.c * t.r21 - x.s * t.r11, x.c * t.r22 - x.s * t.r12, x.c * t.r23 - x.s * t.r13);
    // u1, u2 and u3 are orthonormal with u1 × u2 = u3, and u2 is the derivative of u1 by θ5. A
    // sign changed in one of them must be carried through to the others.
    const Vector3d u1(alpha.s * beta.c, -alpha.s * beta.s, alpha.c);
    const Vector3d u2(alpha.c * beta.c, -alpha.c * beta.s, -alpha.s);
    const Vector3d u3(beta.s, beta.c, 0.0);
    const Vector3d rxf = rho.cross(f);
    const double ff = f.dot(f), rf = rho.dot(f);
    const auto s = [&](double kk) -> Vector3d { return kk * rho - 2.0 * rf * f; };
    const double a2 = k.a2, b = k.b, c2 = k.c2, c3 = k.c3, d = k.d;
    const double kPlus = a2 * a2 - b * b - c2 * c2 + c3 * c3 + d * d + ff;
    const double kMinus = kPlus - 2.0 * d * d;
    const double k5 = -c3 * c3 + d * d + ff;
    Eigen::Matrix<double, 6, 1> rows;
    rows[0] = -rho.dot(u1);
    rows[1] = b - rf - d * rho.dot(u3) - c3 * rho.dot(u1);
    // This row is divided by a2, so the function needs a nonzero a2; the singular case below does
    // not call it.
    rows[2] = kPlus / (2 * a2) + (d / a2) * f.dot(u3) + (c3 / a2) * f.dot(u1) + rxf.dot(u1) + d * rho.dot(u2);
    rows[3] = 2 * a2 * d + 2 * a2 * f.dot(u3) + 2 * b * f.dot(u2) - 2 * a2 * b * rho.dot(u3) - 2 * c3 * rxf.dot(u3)
              + 2 * d * rxf.dot(u1) + s(kPlus).dot(u2);
    rows[4] = 2 * b * d + 2 * b * f.dot(u3) - 2 * a2 * f.dot(u2) - 2 * d * rf + s(kMinus).dot(u3) - 2 * c3 * d * rho.dot(u1)
              + 2 * a2 * b * rho.dot(u2) + 2 * c3 * rxf.dot(u2);
    rows[5] = -2 * b * c3 - 2 * b * f.dot(u1) + 2 * c3 * rf + 2 * c3 * d * rho.dot(u3) - s(k5).dot(u1) + 2 * d * rxf.dot(u2);
    return rows;
}

TEST(DensoCVR038RootSystem, RowsZeroAndOneAreTheSpelledOutExpansion)
{
    test::Random random(101);
    const DensoCVR038Graph graph = sampleGraph();
    const RawTarget t = randomRawTarget(random);
    RootSystem system;
    system.setZero();
    graph.buildRootSystem(t, system);
    TangentCoefficients x2, x1, x0;
    ASSERT_TRUE(calcRootPolynomial(system, x2, x1, x0));
    Eigen::Matrix<double, 1, 9> e2, e1, e0;
    // With y = tan(θ5/2) and z = tan(θ6/2) the columns are y²z², y²z, y², yz², yz, y, z², z, 1.
    // Example for yz: −rho·u1 holds sin θ5·sin θ6·rho[1], that is 4yz·rho[1], and rho[1] is −r22
    // at x², −2·r12 at x and r22 at 1. This gives −4·r22, −8·r12 and 4·r22.
    e2 << -t.r23, 0, -t.r23, -2 * t.r21, -4 * t.r22, 2 * t.r21, t.r23, 0, t.r23;
    e1 << -2 * t.r13, 0, -2 * t.r13, -4 * t.r11, -8 * t.r12, 4 * t.r11, 2 * t.r13, 0, 2 * t.r13;
    e0 << t.r23, 0, t.r23, 2 * t.r21, 4 * t.r22, -2 * t.r21, -t.r23, 0, -t.r23;
    EXPECT_LT((x2.row(0) - e2).cwiseAbs().maxCoeff(), 1e-15);
    EXPECT_LT((x1.row(0) - e1).cwiseAbs().maxCoeff(), 1e-15);
    EXPECT_LT((x0.row(0) - e0).cwiseAbs().maxCoeff(), 1e-15);
    // Column 1 is y²z. In row 1 only −d·rho·u3 reaches it, through sin θ6, so these three values
    // test the d term alone: −d·2·(−r21) = 2·d·r21 at x².
    EXPECT_NEAR(x2(1, 1), 2 * graph.d * t.r21, 1e-15);
    EXPECT_NEAR(x1(1, 1), 4 * graph.d * t.r11, 1e-15);
    EXPECT_NEAR(x0(1, 1), -2 * graph.d * t.r21, 1e-15);
}

TEST(DensoCVR038RootSystem, EliminationThroughLEqualsTheReducedRows)
{
    test::Random random(102);
    const DensoCVR038Graph graph = sampleGraph();
    for (int i = 0; i < 50; ++i) {
        const RawTarget t = randomRawTarget(random);
        RootSystem system;
        system.setZero();
        graph.buildRootSystem(t, system);
        TangentCoefficients x2, x1, x0;
        ASSERT_TRUE(calcRootPolynomial(system, x2, x1, x0));
        TangentCoefficients f2, f1, f0;
        // The hand-written rows are turned into coefficients of the same monomials, so the two
        // results can be compared entry by entry rather than at chosen angles.
        expandHalfAngleRows<6>([&](CosSin x, CosSin alpha, CosSin beta) { return reducedRows(graph, t, x, alpha, beta); }, f2,
                               f1, f0);
        // One scale for the three matrices keeps small entries from being held to a tolerance
        // below the rounding of the large ones.
        const double scale = f2.cwiseAbs().maxCoeff() + f1.cwiseAbs().maxCoeff() + f0.cwiseAbs().maxCoeff();
        EXPECT_LT((x2 - f2).cwiseAbs().maxCoeff(), 1e-12 * scale);
        EXPECT_LT((x1 - f1).cwiseAbs().maxCoeff(), 1e-12 * scale);
        EXPECT_LT((x0 - f0).cwiseAbs().maxCoeff(), 1e-12 * scale);
    }
}

TEST(DensoCVR038RootSystem, RootPolynomialVanishesAtTheTrueJoints)
{
    // x = tan(θ1/2), tα = tan(θ5/2), tβ = tan(θ6/2).
    test::expectRootResidualVanishes(Sample::create(), sampleGraph(), 0, 4, 5, 103);
}

TEST(DensoCVR038RootSystem, ZeroUpperArmOrForearmOffsetMakesLSingular)
{
    test::Random random(104);
    const RawTarget t = randomRawTarget(random);
    DensoCVR038Graph noUpperArm = sampleGraph(), noOffset = sampleGraph();
    noUpperArm.c2 = 0.0;
    noOffset.a2 = 0.0;
    // Each copy has just one length set to zero, so either length alone must be enough for
    // calcRootPolynomial to return false.
    for (const DensoCVR038Graph& graph : {noUpperArm, noOffset}) {
        RootSystem system;
        system.setZero();
        graph.buildRootSystem(t, system);
        TangentCoefficients x2, x1, x0;
        EXPECT_FALSE(calcRootPolynomial(system, x2, x1, x0));
    }
}

} // namespace
} // namespace orvo::raw_ik
