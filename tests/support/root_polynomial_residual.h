#pragma once

#include <algorithm>
#include <cmath>

#include <Eigen/Core>

namespace orvo::test {

/// The nine monomials of a root row at the half-angle tangents ta and tb: column 3*(2-i) + (2-j)
/// holds ta^i * tb^j, so column 0 is ta^2 * tb^2 and column 8 is 1.
inline Eigen::Matrix<double, 9, 1> rootMonomials(double ta, double tb)
{
    Eigen::Matrix<double, 9, 1> m;
    for (int i = 0; i <= 2; ++i)
        for (int j = 0; j <= 2; ++j)
            m(3 * (2 - i) + (2 - j)) = std::pow(ta, i) * std::pow(tb, j);
    return m;
}

/// Largest residual over the six rows of x2*x^2 + x1*x + x0 at the monomials of (ta, tb), each row
/// relative to the sum of the magnitudes of its terms (so that it reads as a count of round-offs).
inline double maxRelativeRootResidual(const Eigen::Matrix<double, 6, 9>& x2, const Eigen::Matrix<double, 6, 9>& x1,
                                      const Eigen::Matrix<double, 6, 9>& x0, double x, double ta, double tb)
{
    const Eigen::Matrix<double, 9, 1> m = rootMonomials(ta, tb);
    const Eigen::Matrix<double, 6, 9> terms = x2 * x * x + x1 * x + x0;
    double worst = 0.0;
    for (int row = 0; row < 6; ++row) {
        const double scale = (x2.row(row).cwiseAbs() * x * x + x1.row(row).cwiseAbs() * std::abs(x)
                              + x0.row(row).cwiseAbs()) * m.cwiseAbs();
        const double residual = std::abs(terms.row(row).dot(m));
        worst = std::max(worst, scale > 0.0 ? residual / scale : residual);
    }
    return worst;
}

} // namespace orvo::test
