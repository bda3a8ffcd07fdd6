/*
 * Checks the root system of the ABB CRB arms: six rows that are quadratic in x = tan(θ6/2), with
 * nine columns for the products of powers of tan(θ1/2) and tan(θ5/2). One row is compared with
 * coefficients worked out by hand, then the whole expansion with the trigonometric rows it came
 * from. The last tests put true joint values into the root polynomial and check that a singular L
 * is reported.
 */
#include "generated_ik/raw/abb_crb_arm.h"

#include <cmath>

#include <gtest/gtest.h>

#include "generated_ik/raw/abb_crb15000_graph.h"
#include "generated_ik/raw/abb_crb_graph.h"
#include "support/raw_graph_checks.h"

namespace orvo::raw_ik {
namespace {

using Sample15000 = test::AbbCrb15000Sample;
using SampleCrb = test::AbbCrbSample;

abb_crb::Links sampleLinks()
{
    const OffsetWristLinks l = Sample15000::links();
    return {l.a1, l.c2, l.a2, l.zF, l.c3, l.c4};
}

// Going through computeFk gives the target a true rotation part, which the expansion of the rows
// depends on.
RawTarget randomRawTarget(test::Random& random)
{
    const auto solver = Sample15000::create();
    return RawTarget(solver.toRawTarget(solver.computeFk(test::randomJoints(random))));
}

TEST(AbbCrbRootSystem, RowZeroIsTheSpelledOutExpansion)
{
    // E0 = cos θ5·(sin θ1·r13 − cos θ1·r23) + sin θ5·[cos θ6·(sin θ1·r11 − cos θ1·r21) − sin θ6·(sin θ1·r12 − cos θ1·r22)].
    test::Random random(71);
    const RawTarget t = randomRawTarget(random);
    RootSystem system;
    system.setZero();
    abb_crb::buildRootSystem(sampleLinks(), t, system);
    Eigen::Matrix<double, 1, 9> x2, x1, x0;
    // With y = tan(θ1/2) and z = tan(θ5/2) the columns are y²z², y²z, y², yz², yz, y, z², z, 1.
    // Example for yz: sin θ5·cos θ6·sin θ1·r11 becomes 2z·(1 − x²)·2y·r11, which gives −4·r11 in
    // x2 and 4·r11 in x0. Only the sin θ6 terms, with their factor 2x, reach x1.
    x2 << -t.r23, -2 * t.r21, t.r23, -2 * t.r13, -4 * t.r11, 2 * t.r13, t.r23, 2 * t.r21, -t.r23;
    x1 << 0, -4 * t.r22, 0, 0, -8 * t.r12, 0, 0, 4 * t.r22, 0;
    x0 << -t.r23, 2 * t.r21, t.r23, -2 * t.r13, 4 * t.r11, 2 * t.r13, t.r23, -2 * t.r21, -t.r23;
    EXPECT_LT((system.H2.row(0) - x2).cwiseAbs().maxCoeff(), 1e-15);
    EXPECT_LT((system.H1.row(0) - x1).cwiseAbs().maxCoeff(), 1e-15);
    EXPECT_LT((system.H0.row(0) - x0).cwiseAbs().maxCoeff(), 1e-15);
    // The rows are already free of θ2, θ3 and θ4: only L's inverse is tested.
    EXPECT_TRUE(system.G.isZero());
    EXPECT_TRUE(system.N2.isZero() && system.N1.isZero() && system.N0.isZero());
}

TEST(AbbCrbRootSystem, ExpansionReproducesTheRowsAtAnyAngles)
{
    // The rows are products of {1, cos, sin} per angle for a rotation target, which is what lets
    // three samples per angle fix them.
    test::Random random(72);
    for (int i = 0; i < 100; ++i) {
        const RawTarget t = randomRawTarget(random);
        RootSystem system;
        system.setZero();
        abb_crb::buildRootSystem(sampleLinks(), t, system);
        // Staying within ±3 keeps the half-angle tangents away from their pole at π.
        const double theta6 = random.uniform(-3, 3), theta1 = random.uniform(-3, 3), theta5 = random.uniform(-3, 3);
        SCOPED_TRACE(testing::Message() << theta6 << " " << theta1 << " " << theta5);
        const double x = std::tan(0.5 * theta6), y = std::tan(0.5 * theta1), z = std::tan(0.5 * theta5);
        const Eigen::Matrix<double, 6, 1> expanded = (system.H2 * (x * x) + system.H1 * x + system.H0) * test::tangentMonomials(y, z);
        // The product of the three factors clears the denominators that the half-angle formulas
        // bring in, such as cos θ6 = (1 − x²)/(1 + x²).
        const Eigen::Matrix<double, 6, 1> direct =
            abb_crb::calcRootRows(sampleLinks(), t, {std::cos(theta6), std::sin(theta6)}, {std::cos(theta1), std::sin(theta1)},
                                  {std::cos(theta5), std::sin(theta5)})
            * (1 + x * x) * (1 + y * y) * (1 + z * z);
        // Near ±3 each of those factors is about 200 and their product about 8 million, so the
        // tolerance has to grow with the rows.
        EXPECT_LT((expanded - direct).cwiseAbs().maxCoeff(), 1e-9 * (1 + direct.cwiseAbs().maxCoeff()));
    }
}

TEST(AbbCrbRootSystem, RootPolynomialVanishesAtTheTrueJoints)
{
    // x = tan(θ6/2), tα = tan(θ1/2), tβ = tan(θ5/2).
    const OffsetWristLinks l = Sample15000::links();
    // The arguments 5, 0, 4 are the zero-based joints behind x, tα and tβ.
    test::expectRootResidualVanishes(Sample15000::create(), AbbCrb15000Graph{l.a1, l.c2, l.a2, l.zF, l.c3, l.c4}, 5, 0, 4, 73);
    const OffsetWristLinks m = SampleCrb::links();
    test::expectRootResidualVanishes(SampleCrb::create(), AbbCrbGraph{m.c2, m.a2, m.zF, m.c3, m.c4}, 5, 0, 4, 74);
}

TEST(AbbCrbRootSystem, ZeroUpperArmOrForearmOffsetMakesLSingular)
{
    test::Random random(75);
    const RawTarget t = randomRawTarget(random);
    // The first set has c2 = 0, the second a2 = 0.
    for (abb_crb::Links links : {abb_crb::Links{0.15, 0.0, 0.11, 0.08, 0.637, 0.101}, abb_crb::Links{0.15, 0.707, 0.0, 0.08, 0.637, 0.101}}) {
        RootSystem system;
        system.setZero();
        abb_crb::buildRootSystem(links, t, system);
        TangentCoefficients x2, x1, x0;
        EXPECT_FALSE(calcRootPolynomial(system, x2, x1, x0));
    }
}

} // namespace
} // namespace orvo::raw_ik
