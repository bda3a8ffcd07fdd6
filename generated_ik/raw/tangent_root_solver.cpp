#include "tangent_root_solver.h"

#include <algorithm>
#include <cmath>

#include <Eigen/Eigenvalues>
#include <Eigen/LU>

namespace orvo::raw_ik {

namespace {

using Matrix12d = Eigen::Matrix<double, 12, 12>;
using Matrix24d = Eigen::Matrix<double, 24, 24>;

// The twelve columns are the monomials tα^i·tβ^j with i from 3 down to 0. Rows 0 to 5 are the six
// equations multiplied by tα (every column moves up one degree of tα), rows 6 to 11 the equations
// themselves (shifted by three columns): twelve equations linear in twelve monomials, so the
// system becomes a square matrix polynomial in x.
Matrix12d widen(const TangentCoefficients& q)
{
    Matrix12d e = Matrix12d::Zero();
    e.block<6, 9>(0, 0) = q;
    e.block<6, 9>(6, 3) = q;
    return e;
}

} // namespace

int32_t solveTangentRoots(const TangentCoefficients& coeffX2, const TangentCoefficients& coeffX1,
                          const TangentCoefficients& coeffX0, std::array<double, kMaxTangentRoots>& angles)
{
    const Matrix12d inverse = Eigen::PartialPivLU<Matrix12d>(widen(coeffX2)).inverse();
    if (!inverse.allFinite())
        return 0;

    // Companion linearisation of E2·x² + E1·x + E0: its eigenvalues are the roots of the determinant.
    Matrix24d companion = Matrix24d::Zero();
    companion.block<12, 12>(0, 12).setIdentity();
    companion.block<12, 12>(12, 0).noalias() = -inverse * widen(coeffX0);
    companion.block<12, 12>(12, 12).noalias() = -inverse * widen(coeffX1);

    // Only the eigenvalues are used, so the Schur vectors are not accumulated. A failed
    // decomposition leaves no meaningful eigenvalues: it yields no roots rather than sixteen
    // spurious zeros.
    const Eigen::EigenSolver<Matrix24d> solver(companion, false);
    if (solver.info() != Eigen::Success)
        return 0;
    return selectRealTangentRoots(solver.eigenvalues(), angles);
}

int32_t selectRealTangentRoots(const TangentEigenvalues& eigenvalues, std::array<double, kMaxTangentRoots>& angles)
{
    // The angle measure of each eigenvalue's imaginary part; NaN fails every test below.
    std::array<double, 24> offReal;
    int32_t qualifying = 0;
    for (Eigen::Index i = 0; i < eigenvalues.size(); ++i) {
        const std::complex<double> lambda = eigenvalues[i];
        offReal[static_cast<std::size_t>(i)] = std::abs(lambda.imag()) / (1.0 + std::norm(lambda));
        qualifying += offReal[static_cast<std::size_t>(i)] < kRealRootTolerance ? 1 : 0;
    }
    // With more candidates than room, raise the bound to the measure of the last one that fits.
    double bound = kRealRootTolerance;
    if (qualifying > kMaxTangentRoots) {
        std::array<double, 24> sorted = offReal;
        std::nth_element(sorted.begin(), sorted.begin() + kMaxTangentRoots - 1, sorted.end(),
                         [](double a, double b) { return a < b || (!std::isnan(a) && std::isnan(b)); });
        bound = std::nextafter(sorted[static_cast<std::size_t>(kMaxTangentRoots - 1)], kRealRootTolerance);
    }
    int32_t count = 0;
    for (Eigen::Index i = 0; i < eigenvalues.size() && count < kMaxTangentRoots; ++i)
        if (offReal[static_cast<std::size_t>(i)] < bound)
            angles[static_cast<std::size_t>(count++)] = 2.0 * std::atan(eigenvalues[i].real());
    return count;
}

} // namespace orvo::raw_ik
