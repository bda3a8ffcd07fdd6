#include "tangent_root_solver.h"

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
    int32_t count = 0;
    for (Eigen::Index i = 0; i < eigenvalues.size() && count < kMaxTangentRoots; ++i) {
        const std::complex<double> lambda = eigenvalues[i];
        if (std::abs(lambda.imag()) < kRealRootTolerance)
            angles[static_cast<std::size_t>(count++)] = 2.0 * std::atan(lambda.real());
    }
    return count;
}

} // namespace orvo::raw_ik
