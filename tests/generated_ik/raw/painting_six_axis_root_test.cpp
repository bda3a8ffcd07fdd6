#include <cmath>

#include <gtest/gtest.h>

#include "generated_ik/raw/painting_six_axis_graph.h"
#include "support/random.h"
#include "support/raw_ik_round_trip.h"
#include "support/tangent_polynomial.h"
#include "support/yaik_samples.h"

namespace orvo {
namespace {

// Each of the six rows is an equation in theta4, theta2 and theta3 alone: it vanishes at the raw
// joints of any pose, also when the two wrist tilts differ.
TEST(PaintingSixAxisGraph, RootRowsVanishAtRawJoints)
{
    PaintingSixAxisLinks unequalTilts = test::PaintingSixAxisSample::links();
    unequalTilts.k6 = 0.45;
    test::Random random(11);
    for (const PaintingSixAxisLinks& links : {test::PaintingSixAxisSample::links(), unequalTilts}) {
        const YaikRobotPaintingSixAxis solver(links.k1, links.k2, links.k3, links.k4, links.k5, links.k6, links.k7);
        const raw_ik::PaintingSixAxisGraph graph = test::paintingGraphOf(links);
        for (int n = 0; n < 2000; ++n) {
            const YaikSolution q = test::randomJoints(random);
            YaikSolution raw;
            for (int i = 0; i < 6; ++i)
                raw[i] = std::remainder(q[i] - YaikRobotPaintingSixAxis::kJointZeroOffsets[i], 2 * M_PI);
            if (std::abs(raw[3]) > 3.1 || std::abs(raw[1]) > 3.1 || std::abs(raw[2]) > 3.1)
                continue;
            SCOPED_TRACE(::testing::Message() << "q = " << q[0] << " " << q[1] << " " << q[2] << " " << q[3] << " "
                                              << q[4] << " " << q[5]);
            raw_ik::RootSystem system;
            system.setZero();
            graph.buildRootSystem(raw_ik::RawTarget(solver.toRawTarget(solver.computeFk(q))), system);
            raw_ik::TangentCoefficients x2, x1, x0;
            ASSERT_TRUE(raw_ik::calcRootPolynomial(system, x2, x1, x0));
            EXPECT_LT(test::relativeRootResidual(x2, x1, x0, raw[3], raw[1], raw[2]), 1e-12);
        }
    }
}

// Without the second tilt the eliminated monomials drop out of L: no root polynomial.
TEST(PaintingSixAxisGraph, UntiltedLastLinkGivesNoRootPolynomial)
{
    PaintingSixAxisLinks links = test::PaintingSixAxisSample::links();
    links.k6 = 0.0;
    const YaikRobotPaintingSixAxis solver(links.k1, links.k2, links.k3, links.k4, links.k5, links.k6, links.k7);
    raw_ik::RootSystem system;
    system.setZero();
    test::paintingGraphOf(links).buildRootSystem(raw_ik::RawTarget(solver.toRawTarget(solver.computeFk({0.1, 0.2, 0.3, 0.4, 0.5, 0.6}))),
                                   system);
    raw_ik::TangentCoefficients x2, x1, x0;
    EXPECT_FALSE(raw_ik::calcRootPolynomial(system, x2, x1, x0));
}

} // namespace
} // namespace orvo
