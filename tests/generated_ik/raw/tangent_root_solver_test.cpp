#include "generated_ik/raw/tangent_root_solver.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "support/random.h"
#include "support/tangent_polynomial.h"

namespace orvo::raw_ik {
namespace {

using test::complexRoots;
using test::realRoots;

constexpr double kUntouched = 123.0;

std::array<double, kMaxTangentRoots> untouchedAngles()
{
    std::array<double, kMaxTangentRoots> angles;
    angles.fill(kUntouched);
    return angles;
}

// How many of the angles have tan(θ/2) equal to @p root.
int countRoot(const std::array<double, kMaxTangentRoots>& angles, int32_t count, double root)
{
    int n = 0;
    for (int32_t i = 0; i < count; ++i)
        if (std::abs(std::tan(0.5 * angles[static_cast<size_t>(i)]) - root) <= 1e-9 * (1.0 + std::abs(root)))
            ++n;
    return n;
}

TEST(SolveTangentRoots, AllRealEigenvaluesGiveTheFirstSixteenAngles)
{
    test::Random random(11);
    const std::vector<double> roots = {-2.5, -1.7, -1.1, -0.6, -0.3, -0.05, 0.15, 0.4, 0.8, 1.3, 1.9, 2.8};
    const auto polynomial = test::makeTangentPolynomial(
        {realRoots(roots[0], roots[6]), realRoots(roots[1], roots[7]), realRoots(roots[2], roots[8]),
         realRoots(roots[3], roots[9]), realRoots(roots[4], roots[10]), realRoots(roots[5], roots[11])},
        random);
    auto angles = untouchedAngles();
    const int32_t count = solveTangentRoots(polynomial.coeffX2, polynomial.coeffX1, polynomial.coeffX0, angles);
    ASSERT_EQ(count, 16);
    int matched = 0;
    for (double root : roots) {
        const int n = countRoot(angles, count, root);
        EXPECT_LE(n, 2) << root;
        matched += n;
    }
    EXPECT_EQ(matched, 16);
    for (double angle : angles) {
        EXPECT_GT(angle, -M_PI);
        EXPECT_LT(angle, M_PI);
    }
}

TEST(SolveTangentRoots, ComplexPairsAreSkippedAndRealRootsKeepTheirMultiplicity)
{
    test::Random random(12);
    const auto polynomial = test::makeTangentPolynomial(
        {realRoots(0.3, -1.2), complexRoots(0.5, 0.7), realRoots(2.0, 0.0), complexRoots(-1.0, 0.2),
         complexRoots(0.0, 1.5), realRoots(-0.4, 1e8)},
        random);
    auto angles = untouchedAngles();
    const int32_t count = solveTangentRoots(polynomial.coeffX2, polynomial.coeffX1, polynomial.coeffX0, angles);
    ASSERT_EQ(count, 12);
    for (double root : {0.3, -1.2, 2.0, 0.0, -0.4})
        EXPECT_EQ(countRoot(angles, count, root), 2) << root;
    // A root of 0 gives the angle 0, a huge one an angle next to π.
    int nearPi = 0;
    for (int32_t i = 0; i < count; ++i)
        if (std::abs(angles[static_cast<size_t>(i)] - M_PI) < 1e-7)
            ++nearPi;
    EXPECT_EQ(nearPi, 2);
    EXPECT_EQ(angles[12], kUntouched);
}

TEST(SolveTangentRoots, NoRealRootGivesNoAngle)
{
    test::Random random(13);
    const auto polynomial = test::makeTangentPolynomial(
        {complexRoots(0.5, 0.7), complexRoots(-1.0, 0.2), complexRoots(0.0, 1.5), complexRoots(2.0, 0.1),
         complexRoots(-0.3, 0.9), complexRoots(1.0, 3.0)},
        random);
    auto angles = untouchedAngles();
    EXPECT_EQ(solveTangentRoots(polynomial.coeffX2, polynomial.coeffX1, polynomial.coeffX0, angles), 0);
    EXPECT_EQ(angles, untouchedAngles());
}

// How many of the angles lie within 1e-9 of the half turn (either sign).
int countHalfTurns(const std::array<double, kMaxTangentRoots>& angles, int32_t count)
{
    int n = 0;
    for (int32_t i = 0; i < count; ++i)
        if (M_PI - std::abs(angles[static_cast<size_t>(i)]) <= 1e-9)
            ++n;
    return n;
}

// A root at the half turn θ = π is a root x = ∞: the leading coefficient is singular, exactly or
// up to rounding (a leading term of 1e-17 relative puts the root at about 1e17), as in a pose of the
// painting arm at J4 = ±π/2. The companion matrix of the plain variable would carry errors of
// ε·cond in every root (without the turned variable, only a few of the others come out within
// 1e-9, in either case). Solved in the turned variable,
// every finite root keeps its accuracy and the half turn is found as well.
TEST(SolveTangentRoots, SingularLeadingCoefficientIsSolvedInATurnedVariable)
{
    for (double leadingNoise : {0.0, 1e-17}) {
        SCOPED_TRACE(testing::Message() << "leading noise " << leadingNoise);
        test::Random random(14);
        auto polynomial = test::makeTangentPolynomial(
            {realRoots(0.3, std::numeric_limits<double>::infinity()), realRoots(0.5, 0.7), realRoots(2.0, 0.1),
             realRoots(-1.0, 0.2), realRoots(0.0, 1.5), realRoots(-0.4, 0.9)},
            random);
        polynomial.coeffX2 += leadingNoise * polynomial.coeffX1;
        auto angles = untouchedAngles();
        const int32_t count = solveTangentRoots(polynomial.coeffX2, polynomial.coeffX1, polynomial.coeffX0, angles);
        ASSERT_EQ(count, 16);
        int matched = 0;
        for (double root : {0.3, 0.5, 0.7, 2.0, 0.1, -1.0, 0.2, 0.0, 1.5, -0.4, 0.9}) {
            const int n = countRoot(angles, count, root);
            EXPECT_LE(n, 2) << root;
            matched += n;
        }
        EXPECT_EQ(matched + countHalfTurns(angles, count), 16);
        EXPECT_GE(countHalfTurns(angles, count), 1);
        for (int32_t i = 0; i < count; ++i) {
            EXPECT_GT(angles[static_cast<size_t>(i)], -M_PI);
            EXPECT_LE(angles[static_cast<size_t>(i)], M_PI);
        }
    }
}

TEST(SolveTangentRoots, NonFiniteCoefficientsGiveNoAngle)
{
    test::Random random(15);
    const auto polynomial = test::makeTangentPolynomial(
        {realRoots(0.3, -1.2), realRoots(0.5, 0.7), realRoots(2.0, 0.1), realRoots(-1.0, 0.2),
         realRoots(0.0, 1.5), realRoots(-0.4, 0.9)},
        random);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double bad : {nan, inf, -inf}) {
        for (int which = 0; which < 3; ++which) {
            SCOPED_TRACE(testing::Message() << "value " << bad << " in coefficient " << which);
            TangentCoefficients x2 = polynomial.coeffX2, x1 = polynomial.coeffX1, x0 = polynomial.coeffX0;
            (which == 0 ? x0 : which == 1 ? x1 : x2)(1, 7) = bad;
            auto angles = untouchedAngles();
            EXPECT_EQ(solveTangentRoots(x2, x1, x0, angles), 0);
            EXPECT_EQ(angles, untouchedAngles());
        }
    }
}

TEST(SelectRealTangentRoots, AcceptsImaginaryAnglesStrictlyBelowTolerance)
{
    TangentEigenvalues eigenvalues;
    eigenvalues.setConstant(std::complex<double>(0.0, 1.0));
    eigenvalues[0] = {0.0, 1.0001e-4};          // just above the bound: refused
    eigenvalues[1] = {0.5, 1.2e-4};             // 1.2e-4 / 1.25 = 9.6e-5: a root
    eigenvalues[2] = {-0.25, -1.05e-4};         // 1.05e-4 / 1.0625 below 1e-4: a root
    eigenvalues[3] = {std::numeric_limits<double>::quiet_NaN(), 0.0};
    eigenvalues[4] = {1.0, std::numeric_limits<double>::quiet_NaN()};
    eigenvalues[5] = {0.0, 0.0};
    eigenvalues[6] = {-1e300, 0.0};
    eigenvalues[7] = {100.0, 0.5};              // 0.5 / 10001: near θ = π a root as well
    eigenvalues[8] = {0.5, 2e-4};
    auto angles = untouchedAngles();
    ASSERT_EQ(selectRealTangentRoots(eigenvalues, angles), 5);
    EXPECT_EQ(angles[0], 2.0 * std::atan(0.5));
    EXPECT_EQ(angles[1], 2.0 * std::atan(-0.25));
    EXPECT_EQ(angles[2], 0.0);
    EXPECT_DOUBLE_EQ(angles[3], -M_PI);
    EXPECT_EQ(angles[4], 2.0 * std::atan(100.0));
    EXPECT_EQ(angles[5], kUntouched);
}

TEST(SelectRealTangentRoots, KeepsTheSixteenNearestTheRealAxis)
{
    TangentEigenvalues eigenvalues;
    for (int i = 0; i < 24; ++i)
        eigenvalues[i] = {0.1 * i, i % 3 == 0 ? 5e-5 : 0.0};
    auto angles = untouchedAngles();
    ASSERT_EQ(selectRealTangentRoots(eigenvalues, angles), 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(angles[static_cast<size_t>(i)], 2.0 * std::atan(0.1 * (i + 1 + i / 2)));
}

} // namespace
} // namespace orvo::raw_ik
