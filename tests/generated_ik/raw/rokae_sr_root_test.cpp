#include <array>
#include <cmath>

#include <gtest/gtest.h>

#include "generated_ik/raw/rokae_sr_graph.h"
#include "support/random.h"
#include "support/rokae_sr_raw_fk.h"
#include "support/root_polynomial_residual.h"

namespace orvo {
namespace {

// Rows are equations in q1, q5 and q6 only: they vanish at the raw pose of any joint vector.
TEST(CalcRokaeSrRootCoefficients, EveryRowVanishesAtRawPose)
{
    test::Random random(7);
    for (const RokaeSrLinks& links : {test::rokaeSr3SampleLinks(), test::rokaeSr4SampleLinks()}) {
        for (int n = 0; n < 2000; ++n) {
            std::array<double, 6> q;
            for (double& v : q)
                v = random.uniform(-M_PI, M_PI);
            const double x = std::tan(q[0] / 2), ta = std::tan(q[4] / 2), tb = std::tan(q[5] / 2);
            if (std::abs(x) > 50 || std::abs(ta) > 50 || std::abs(tb) > 50)
                continue;
            SCOPED_TRACE(::testing::Message() << "q = " << q[0] << " " << q[1] << " " << q[2] << " " << q[3]
                                              << " " << q[4] << " " << q[5]);
            RokaeSrRootCoefficients c;
            ASSERT_TRUE(calcRokaeSrRootCoefficients(links, test::calcRokaeSrRawFk(links, q), c));
            EXPECT_LT(test::maxRelativeRootResidual(c.x2, c.x1, c.x0, x, ta, tb), 1e-10);
        }
    }
}

TEST(CalcRokaeSrRootCoefficients, RefusesZeroLinks)
{
    RokaeSrLinks links = test::rokaeSr3SampleLinks();
    const Eigen::Matrix4d target = test::calcRokaeSrRawFk(links, {0.1, 0.2, 0.3, 0.4, 0.5, 0.6});
    RokaeSrRootCoefficients c;
    links.a2 = 0.0;
    EXPECT_FALSE(calcRokaeSrRootCoefficients(links, target, c));
    links = test::rokaeSr3SampleLinks();
    links.c2E = 0.0;
    EXPECT_FALSE(calcRokaeSrRootCoefficients(links, target, c));
}

} // namespace
} // namespace orvo
