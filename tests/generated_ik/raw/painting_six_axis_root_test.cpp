#include <array>
#include <cmath>

#include <gtest/gtest.h>

#include "generated_ik/raw/painting_six_axis_graph.h"
#include "support/painting_raw_fk.h"
#include "support/random.h"
#include "support/root_polynomial_residual.h"

namespace orvo {
namespace {

// Rows are equations in theta4, theta2 and theta3 only: they vanish at the raw pose of any joint
// vector, also when the two wrist tilts differ.
TEST(CalcPaintingSixAxisRootCoefficients, EveryRowVanishesAtRawPose)
{
    PaintingSixAxisLinks unequalTilts = test::paintingSampleLinks();
    unequalTilts.k6 = -0.6;
    test::Random random(11);
    for (const PaintingSixAxisLinks& links : {test::paintingSampleLinks(), unequalTilts}) {
        for (int n = 0; n < 2000; ++n) {
            std::array<double, 6> theta;
            for (double& v : theta)
                v = random.uniform(-M_PI, M_PI);
            const double x = std::tan(theta[3] / 2), ta = std::tan(theta[1] / 2), tb = std::tan(theta[2] / 2);
            if (std::abs(x) > 50 || std::abs(ta) > 50 || std::abs(tb) > 50)
                continue;
            SCOPED_TRACE(::testing::Message() << "theta = " << theta[0] << " " << theta[1] << " " << theta[2] << " "
                                              << theta[3] << " " << theta[4] << " " << theta[5]);
            PaintingSixAxisRootCoefficients c;
            ASSERT_TRUE(calcPaintingSixAxisRootCoefficients(links, test::calcPaintingRawFk(links, theta), c));
            EXPECT_LT(test::maxRelativeRootResidual(c.x2, c.x1, c.x0, x, ta, tb), 1e-9);
        }
    }
}

TEST(CalcPaintingSixAxisRootCoefficients, RefusesSingularElimination)
{
    PaintingSixAxisLinks links = test::paintingSampleLinks();
    links.k6 = 0.0;
    PaintingSixAxisRootCoefficients c;
    EXPECT_FALSE(calcPaintingSixAxisRootCoefficients(links, test::calcPaintingRawFk(links, {0.1, 0.2, 0.3, 0.4, 0.5, 0.6}), c));
}

} // namespace
} // namespace orvo
