#include "generated_ik/raw/rokae_sr_graph.h"

#include <gtest/gtest.h>

#include "support/raw_graph_checks.h"
#include "support/raw_graph_probes.h"

namespace orvo::raw_ik {
namespace {

// x = tan(q1/2), talpha = tan(q5/2), tbeta = tan(q6/2): the six rows vanish at the raw joints.
TEST(RokaeSRGraph, RootPolynomialOfSR3VanishesAtTheTrueJoints)
{
    test::expectRootResidualVanishes(test::RokaeSR3Sample::create(), test::rokaeSRGraphOf<test::RokaeSR3Sample>(kRokaeSR3Tilt),
                                     0, 4, 5, 71, 2000);
}

TEST(RokaeSRGraph, RootPolynomialOfSR4VanishesAtTheTrueJoints)
{
    test::expectRootResidualVanishes(test::RokaeSR4Sample::create(), test::rokaeSRGraphOf<test::RokaeSR4Sample>(kRokaeSR4Tilt),
                                     0, 4, 5, 72, 2000);
}

// A zero c2E or a2 makes the elimination matrix singular: no root polynomial.
TEST(RokaeSRGraph, ZeroUpperArmOrElbowOffsetGivesNoRootPolynomial)
{
    const test::RokaeSR3Sample::Solver solver = test::RokaeSR3Sample::create();
    const RawTarget target(solver.toRawTarget(solver.computeFk({0.1, 0.2, 0.3, 0.4, 0.5, 0.6})));
    for (int zeroed = 0; zeroed < 2; ++zeroed) {
        RokaeSRGraph graph = test::rokaeSRGraphOf<test::RokaeSR3Sample>(kRokaeSR3Tilt);
        (zeroed == 0 ? graph.c2E : graph.a2) = 0.0;
        RootSystem system;
        system.setZero();
        graph.buildRootSystem(target, system);
        TangentCoefficients x2, x1, x0;
        EXPECT_FALSE(calcRootPolynomial(system, x2, x1, x0));
    }
}

} // namespace
} // namespace orvo::raw_ik
