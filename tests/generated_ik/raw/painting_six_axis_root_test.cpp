#include "generated_ik/raw/painting_six_axis_graph.h"

#include <gtest/gtest.h>

#include "support/raw_graph_checks.h"
#include "support/raw_graph_probes.h"

namespace orvo::raw_ik {
namespace {

YaikRobotPaintingSixAxis solverOf(const PaintingSixAxisLinks& l)
{
    return YaikRobotPaintingSixAxis(l.k1, l.k2, l.k3, l.k4, l.k5, l.k6, l.k7);
}

// x = tan(theta4/2), talpha = tan(theta2/2), tbeta = tan(theta3/2): the six rows vanish at the raw
// joints, also when the two wrist tilts differ.
TEST(PaintingSixAxisGraph, RootPolynomialVanishesAtTheTrueJoints)
{
    PaintingSixAxisLinks unequalTilts = test::PaintingSixAxisSample::links();
    unequalTilts.k6 = 0.45;
    for (const PaintingSixAxisLinks& links : {test::PaintingSixAxisSample::links(), unequalTilts})
        test::expectRootResidualVanishes(solverOf(links), test::paintingGraphOf(links), 3, 1, 2, 73, 2000);
}

// Without the second tilt the eliminated monomials drop out of L: no root polynomial.
TEST(PaintingSixAxisGraph, UntiltedLastLinkGivesNoRootPolynomial)
{
    PaintingSixAxisLinks links = test::PaintingSixAxisSample::links();
    links.k6 = 0.0;
    const YaikRobotPaintingSixAxis solver = solverOf(links);
    RootSystem system;
    system.setZero();
    test::paintingGraphOf(links).buildRootSystem(RawTarget(solver.toRawTarget(solver.computeFk({0.1, 0.2, 0.3, 0.4, 0.5, 0.6}))),
                                                 system);
    TangentCoefficients x2, x1, x0;
    EXPECT_FALSE(calcRootPolynomial(system, x2, x1, x0));
}

} // namespace
} // namespace orvo::raw_ik
