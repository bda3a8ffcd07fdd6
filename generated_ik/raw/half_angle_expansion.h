#pragma once

#include <array>
#include <cstddef>

#include <Eigen/Core>

#include "node_runtime.h"

namespace orvo::raw_ik {

/// The angles 0, π/2 and π as exact cosine-sine pairs, the sample points of the expansion below.
constexpr std::array<CosSin, 3> kHalfAngleSamples{{{1.0, 0.0}, {0.0, 1.0}, {-1.0, 0.0}}};

/// The half-angle expansion of equations that are, in each of three angles x, α and β, of the form
/// a + b·cos φ + c·sin φ (their terms are products of one factor from {1, cos, sin} per angle).
///
/// Each factor becomes its half-angle form times (1 + t²), t = tan(φ/2): 1 → 1 + t², cos → 1 − t²,
/// sin → 2t. The coefficient of x^k·tα^i·tβ^j goes to column 3·(2 − i) + (2 − j) of @p coeffX2
/// (k = 2), @p coeffX1 (k = 1) or @p coeffX0 (k = 0).
///
/// @p rows(x, α, β) returns the values of the R equations at the given cosine-sine pairs; it is
/// called at the 27 triples of {0, π/2, π}. Along one angle, a + b·cos + c·sin expands to
/// (a + b) + 2c·t + (a − b)·t², and its samples are f(0) = a + b, f(π/2) = a + c, f(π) = a − b:
/// the coefficients of t⁰ and t² are f(0) and f(π), that of t is 2·f(π/2) − f(0) − f(π). The rule is
/// applied along each angle in turn.
template <int R, class Rows>
void expandHalfAngleRows(Rows&& rows, Eigen::Matrix<double, R, 9>& coeffX2, Eigen::Matrix<double, R, 9>& coeffX1,
                         Eigen::Matrix<double, R, 9>& coeffX0)
{
    using Values = Eigen::Matrix<double, R, 1>;
    // v[k][i][j]: first the samples at (x, α, β) = (kHalfAngleSamples[k], [i], [j]), afterwards the
    // coefficient of x^k·tα^i·tβ^j.
    std::array<std::array<std::array<Values, 3>, 3>, 3> v;
    for (std::size_t k = 0; k < 3; ++k)
        for (std::size_t i = 0; i < 3; ++i)
            for (std::size_t j = 0; j < 3; ++j)
                v[k][i][j] = rows(kHalfAngleSamples[k], kHalfAngleSamples[i], kHalfAngleSamples[j]);

    const auto toCoefficients = [](const Values& atZero, Values& atHalfPi, const Values& atPi) {
        atHalfPi = 2.0 * atHalfPi - atZero - atPi;
    };
    for (std::size_t k = 0; k < 3; ++k)
        for (std::size_t i = 0; i < 3; ++i)
            toCoefficients(v[k][i][0], v[k][i][1], v[k][i][2]); // along β
    for (std::size_t k = 0; k < 3; ++k)
        for (std::size_t j = 0; j < 3; ++j)
            toCoefficients(v[k][0][j], v[k][1][j], v[k][2][j]); // along α
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j)
            toCoefficients(v[0][i][j], v[1][i][j], v[2][i][j]); // along x

    Eigen::Matrix<double, R, 9>* const byPower[3] = {&coeffX0, &coeffX1, &coeffX2};
    for (std::size_t k = 0; k < 3; ++k)
        for (std::size_t i = 0; i < 3; ++i)
            for (std::size_t j = 0; j < 3; ++j)
                byPower[k]->col(static_cast<Eigen::Index>(3 * (2 - i) + (2 - j))) = v[k][i][j];
}

} // namespace orvo::raw_ik
