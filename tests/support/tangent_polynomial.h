#pragma once

#include <array>
#include <cmath>
#include <complex>

#include <Eigen/Core>

#include "generated_ik/raw/tangent_root_solver.h"
#include "support/random.h"

namespace orvo::test {

/// The three coefficients of a root polynomial whose determinant has known roots.
struct TangentPolynomial
{
    raw_ik::TangentCoefficients coeffX2, coeffX1, coeffX0;
};

/// A root polynomial whose 24 eigenvalues are the twelve roots of six scalar quadratics, each
/// twice: quadratic i has the roots @p roots[i].first and .second (a complex pair or two reals; an
/// infinite .second makes it the linear scale·(x − first), a root at the half turn θ = π).
/// With the middle three columns zero, the widened coefficient E(Q) is, up to a column
/// permutation, blockdiag(M, M) with M = [Q(:, 0..2) Q(:, 6..8)]; M(x) = A·diag(p_i(x))·B with
/// random well-conditioned A and B hides the diagonal structure from the eigen-solver.
inline TangentPolynomial makeTangentPolynomial(const std::array<std::pair<std::complex<double>, std::complex<double>>, 6>& roots,
                                               Random& random)
{
    Eigen::Matrix<double, 6, 6> a = Eigen::Matrix<double, 6, 6>::Identity();
    Eigen::Matrix<double, 6, 6> b = Eigen::Matrix<double, 6, 6>::Identity();
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c) {
            a(r, c) += random.uniform(-0.2, 0.2);
            b(r, c) += random.uniform(-0.2, 0.2);
        }
    std::array<Eigen::Matrix<double, 6, 1>, 3> diagonal; // coefficients of x^0, x^1, x^2
    for (int i = 0; i < 6; ++i) {
        const double scale = random.uniform(0.5, 2.0);
        const std::complex<double> sum = roots[static_cast<size_t>(i)].first + roots[static_cast<size_t>(i)].second;
        const std::complex<double> product = roots[static_cast<size_t>(i)].first * roots[static_cast<size_t>(i)].second;
        if (std::isinf(roots[static_cast<size_t>(i)].second.real())) {
            diagonal[2][i] = 0.0;
            diagonal[1][i] = scale;
            diagonal[0][i] = -scale * roots[static_cast<size_t>(i)].first.real();
            continue;
        }
        diagonal[2][i] = scale;
        diagonal[1][i] = -scale * sum.real();
        diagonal[0][i] = scale * product.real();
    }
    TangentPolynomial polynomial;
    raw_ik::TangentCoefficients* targets[3] = {&polynomial.coeffX0, &polynomial.coeffX1, &polynomial.coeffX2};
    for (int k = 0; k < 3; ++k) {
        const Eigen::Matrix<double, 6, 6> m = a * diagonal[static_cast<size_t>(k)].asDiagonal() * b;
        raw_ik::TangentCoefficients& q = *targets[k];
        q.setZero();
        q.block<6, 3>(0, 0) = m.block<6, 3>(0, 0);
        q.block<6, 3>(0, 6) = m.block<6, 3>(0, 3);
    }
    return polynomial;
}

/// Two real roots of one scalar quadratic.
inline std::pair<std::complex<double>, std::complex<double>> realRoots(double r, double s) { return {r, s}; }
/// A complex-conjugate pair re ± i·im.
inline std::pair<std::complex<double>, std::complex<double>> complexRoots(double re, double im)
{
    return {std::complex<double>(re, im), std::complex<double>(re, -im)};
}

/// The monomials of the columns of a root coefficient at the half-angle tangents tα and tβ:
/// column 3·(2 − i) + (2 − j) holds tα^i·tβ^j.
inline Eigen::Matrix<double, 9, 1> tangentMonomials(double tAlpha, double tBeta)
{
    Eigen::Matrix<double, 9, 1> m;
    for (int i = 0; i <= 2; ++i)
        for (int j = 0; j <= 2; ++j)
            m[3 * (2 - i) + (2 - j)] = std::pow(tAlpha, i) * std::pow(tBeta, j);
    return m;
}

/// The six equations of a root polynomial at x = tan(θ/2), tα = tan(α/2), tβ = tan(β/2), divided
/// by the largest magnitude of their terms (so 0 means the unknowns solve the system, whatever
/// the scale of the coefficients).
inline double relativeRootResidual(const raw_ik::TangentCoefficients& coeffX2, const raw_ik::TangentCoefficients& coeffX1,
                                   const raw_ik::TangentCoefficients& coeffX0, double theta, double alpha, double beta)
{
    const double x = std::tan(0.5 * theta);
    const Eigen::Matrix<double, 9, 1> m = tangentMonomials(std::tan(0.5 * alpha), std::tan(0.5 * beta));
    const Eigen::Matrix<double, 6, 1> value = (coeffX2 * (x * x) + coeffX1 * x + coeffX0) * m;
    const raw_ik::TangentCoefficients magnitude =
        coeffX2.cwiseAbs() * (x * x) + coeffX1.cwiseAbs() * std::abs(x) + coeffX0.cwiseAbs();
    const double scale = (magnitude * m.cwiseAbs()).maxCoeff();
    return value.cwiseAbs().maxCoeff() / scale;
}

} // namespace orvo::test
