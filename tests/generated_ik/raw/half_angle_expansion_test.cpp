/*
 * Checks expandHalfAngleRows, which turns rows in the cosines and sines of three angles into
 * 9-column coefficients of x², x¹ and x⁰, with x the half-angle tangent of the first angle. One
 * test compares the expansion with direct evaluation at random angles. The other pins column and
 * sign of each term on a product small enough to work by hand.
 */
#include "generated_ik/raw/half_angle_expansion.h"

#include <array>
#include <cmath>

#include <gtest/gtest.h>

#include "support/random.h"
#include "support/tangent_polynomial.h"

namespace orvo::raw_ik {
namespace {

using Rows2 = Eigen::Matrix<double, 2, 1>;
using Coefficients2 = Eigen::Matrix<double, 2, 9>;

// Two equations with random coefficients of all 27 products of {1, cos, sin} of three angles.
struct TrilinearRows
{
    std::array<std::array<double, 27>, 2> weights;

    Rows2 operator()(CosSin x, CosSin alpha, CosSin beta) const
    {
        // The index k is read as three base-3 digits, one per angle: k = 14 gives 14 / 9 = 1, (14
        // / 3) % 3 = 1 and 14 % 3 = 2, so it weighs cos x · cos α · sin β.
        const double fx[3] = {1.0, x.c, x.s}, fa[3] = {1.0, alpha.c, alpha.s}, fb[3] = {1.0, beta.c, beta.s};
        Rows2 rows = Rows2::Zero();
        for (int r = 0; r < 2; ++r)
            for (int k = 0; k < 27; ++k)
                rows[r] += weights[static_cast<size_t>(r)][static_cast<size_t>(k)] * fx[k / 9] * fa[(k / 3) % 3] * fb[k % 3];
        return rows;
    }
};

TEST(ExpandHalfAngleRows, ReproducesTrilinearRowsAtAnyAngles)
{
    test::Random random(61);
    TrilinearRows rows;
    for (auto& row : rows.weights)
        for (double& w : row)
            w = random.uniform(-2.0, 2.0);
    Coefficients2 x2, x1, x0;
    expandHalfAngleRows<2>(rows, x2, x1, x0);
    for (int i = 0; i < 200; ++i) {
        // Staying within ±3 keeps each half angle short of ±π/2, where the tangent has its poles.
        const double theta = random.uniform(-3.0, 3.0), alpha = random.uniform(-3.0, 3.0), beta = random.uniform(-3.0, 3.0);
        SCOPED_TRACE(testing::Message() << theta << " " << alpha << " " << beta);
        const double x = std::tan(0.5 * theta), ta = std::tan(0.5 * alpha), tb = std::tan(0.5 * beta);
        const Rows2 expanded = (x2 * (x * x) + x1 * x + x0) * test::tangentMonomials(ta, tb);
        // With cos = (1 − t²) / (1 + t²) and sin = 2t / (1 + t²), the expansion holds only
        // numerators, so the direct value is multiplied by the three denominators.
        const Rows2 direct = rows({std::cos(theta), std::sin(theta)}, {std::cos(alpha), std::sin(alpha)},
                                  {std::cos(beta), std::sin(beta)})
                             * (1.0 + x * x) * (1.0 + ta * ta) * (1.0 + tb * tb);
        EXPECT_LT((expanded - direct).cwiseAbs().maxCoeff(), 1e-9 * (1.0 + direct.cwiseAbs().maxCoeff()));
    }
}

TEST(ExpandHalfAngleRows, PlacesEachFactorByTheRule)
{
    // sin x · cos α · 1 = 2x · (1 − tα²) · (1 + tβ²): x¹ times tα⁰tβ⁰ (column 8), tα⁰tβ² (column 6),
    // −tα²tβ⁰ (column 2) and −tα²tβ² (column 0), each with the factor 2.
    Eigen::Matrix<double, 1, 9> x2, x1, x0;
    expandHalfAngleRows<1>([](CosSin x, CosSin alpha, CosSin) { return Eigen::Matrix<double, 1, 1>(x.s * alpha.c); }, x2,
                           x1, x0);
    EXPECT_TRUE(x2.isZero());
    EXPECT_TRUE(x0.isZero());
    const Eigen::Matrix<double, 1, 9> expected = (Eigen::Matrix<double, 1, 9>() << -2, 0, -2, 0, 0, 0, 2, 0, 2).finished();
    EXPECT_EQ(x1, expected);
}

} // namespace
} // namespace orvo::raw_ik
