/*
 * Checks the eigenvalue solver for real 24 by 24 matrices against Eigen's EigenSolver, against
 * blocks whose eigenvalues are known by construction, and on non-finite input, which has to be
 * refused. No comparison depends on the order in which the eigenvalues come out: they are paired
 * by distance or searched for.
 */
#include "generated_ik/raw/hessenberg_eigenvalues.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

#include <Eigen/Eigenvalues>
#include <gtest/gtest.h>

#include "support/random.h"

namespace orvo::raw_ik {
namespace {

// Orders by real part, then by imaginary part, because std::complex has no operator<.
std::vector<std::complex<double>> sorted(const TangentEigenvalues& values)
{
    std::vector<std::complex<double>> v(values.data(), values.data() + values.size());
    std::sort(v.begin(), v.end(), [](const std::complex<double>& a, const std::complex<double>& b) {
        return a.real() != b.real() ? a.real() < b.real() : a.imag() < b.imag();
    });
    return v;
}

// Every eigenvalue of the real Schur form that Eigen computes is found, to rounding of the matrix
// norm, on general matrices and on companion matrices with the zero and identity blocks of the roots.
TEST(CalcHessenbergEigenvalues, MatchesEigensOwnEigenvalues)
{
    test::Random random(131);
    for (int i = 0; i < 200; ++i) {
        CompanionMatrix<24> m;
        for (int r = 0; r < 24; ++r)
            for (int c = 0; c < 24; ++c)
                m(r, c) = random.uniform(-1.0, 1.0);
        if (i % 2 == 0) {
            m.topRows<12>().setZero();
            m.block<12, 12>(0, 12).setIdentity();
        }
        SCOPED_TRACE(i);
        TangentEigenvalues ours;
        ASSERT_TRUE(calcHessenbergEigenvalues(m, ours));
        const Eigen::EigenSolver<CompanionMatrix<24>> eigen(m, false);
        ASSERT_EQ(eigen.info(), Eigen::Success);
        // Each of Eigen's eigenvalues is matched by one of ours, and the sums agree.
        std::vector<std::complex<double>> left = sorted(ours);
        for (const std::complex<double>& e : sorted(eigen.eigenvalues())) {
            // Each match is erased below, so one computed value cannot stand for two of Eigen's.
            auto nearest = std::min_element(left.begin(), left.end(), [&](const auto& a, const auto& b) {
                return std::abs(a - e) < std::abs(b - e);
            });
            EXPECT_LE(std::abs(*nearest - e), 1e-8 * (1.0 + std::abs(e)));
            left.erase(nearest);
        }
        // The eigenvalues sum to the trace, and those of a real matrix come in conjugate pairs
        // whose imaginary parts cancel.
        EXPECT_NEAR(ours.sum().real(), m.trace(), 1e-9);
        EXPECT_NEAR(ours.sum().imag(), 0.0, 1e-9);
    }
}

TEST(CalcHessenbergEigenvalues, DiagonalAndRotationBlocksAreExact)
{
    CompanionMatrix<24> m = CompanionMatrix<24>::Zero();
    // The 2 by 2 blocks alternate: i = 4 gives [2 1; -1 2] with eigenvalues 2 ± 1i, and i = 6
    // gives [3 1; 0 3] with the double eigenvalue 3. An error of 1e-16 in the zero of the second
    // kind would move its eigenvalues by about 1e-8, far beyond the 1e-12 allowed here.
    for (int i = 0; i < 24; i += 2) {
        m(i, i) = m(i + 1, i + 1) = 0.5 * i;
        m(i, i + 1) = 1.0;
        m(i + 1, i) = i % 4 == 0 ? -1.0 : 0.0;
    }
    TangentEigenvalues values;
    ASSERT_TRUE(calcHessenbergEigenvalues(m, values));
    for (int i = 0; i < 24; i += 2) {
        const auto v = sorted(values);
        bool found = false;
        for (const auto& e : v)
            found = found || std::abs(e - std::complex<double>(0.5 * i, i % 4 == 0 ? 1.0 : 0.0)) < 1e-12;
        EXPECT_TRUE(found) << i;
    }
}

TEST(CalcHessenbergEigenvalues, NonFiniteInputFails)
{
    CompanionMatrix<24> m = CompanionMatrix<24>::Identity();
    TangentEigenvalues values;
    // The entry lies above the diagonal, so the diagonal stays finite and the failure has to come
    // from an off-diagonal value.
    m(3, 5) = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(calcHessenbergEigenvalues(m, values));
    m(3, 5) = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(calcHessenbergEigenvalues(m, values));
}

} // namespace
} // namespace orvo::raw_ik
