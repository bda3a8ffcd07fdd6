#include "tangent_root_solver.h"

#include <algorithm>
#include <cmath>

#include <Eigen/LU>

#include "hessenberg_eigenvalues.h"
#include "spurious_root_deflation.h"

namespace orvo::raw_ik {

namespace {

using Matrix12d = Eigen::Matrix<double, 12, 12>;

// Relative size of the coupling between the spurious and the geometry's roots up to which the
// deflated problem is solved: the coupling of an exact deflation is rounding (about 1e-15 times
// the condition of E2), and a coupling δ moves the kept eigenvalues by about δ² only.
constexpr double kDeflationCoupling = 1e-8;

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

// Only the eigenvalues are used, so neither the Schur vectors nor the Schur form are kept up. A
// failed iteration leaves no meaningful eigenvalues: it yields no roots rather than spurious zeros.
template <int N>
int32_t selectRealRootsOf(const CompanionMatrix<N>& companion, std::array<double, kMaxTangentRoots>& angles)
{
    CompanionEigenvalues<N> eigenvalues;
    if (!calcHessenbergEigenvalues(companion, eigenvalues))
        return 0;
    return selectRealTangentRoots(eigenvalues, angles);
}

} // namespace

CompanionMatrix<24> CompanionBlocks::companion() const
{
    CompanionMatrix<24> c;
    c.topLeftCorner<12, 12>().setZero();
    c.topRightCorner<12, 12>().setIdentity();
    c.bottomLeftCorner<12, 12>() = b0;
    c.bottomRightCorner<12, 12>() = b1;
    return c;
}

bool calcCompanionBlocks(const TangentCoefficients& coeffX2, const TangentCoefficients& coeffX1,
                         const TangentCoefficients& coeffX0, CompanionBlocks& blocks)
{
    const Matrix12d inverse = Eigen::PartialPivLU<Matrix12d>(widen(coeffX2)).inverse();
    if (!inverse.allFinite())
        return false;
    blocks.b0.noalias() = -inverse * widen(coeffX0);
    blocks.b1.noalias() = -inverse * widen(coeffX1);
    return true;
}

int32_t solveTangentRoots(const TangentCoefficients& coeffX2, const TangentCoefficients& coeffX1,
                          const TangentCoefficients& coeffX0, std::array<double, kMaxTangentRoots>& angles,
                          const SpuriousRootDeflation* deflation)
{
    CompanionBlocks blocks;
    if (!calcCompanionBlocks(coeffX2, coeffX1, coeffX0, blocks))
        return 0;
    // The spurious roots sit apart exactly only up to rounding of B; a coupling far above that
    // (a geometry the deflation was not found for) takes the full problem.
    if (deflation != nullptr && deflation->isActive() && deflation->separates(blocks, kDeflationCoupling))
        return selectRealRootsOf(deflation->deflate(blocks), angles);
    return selectRealRootsOf(blocks.companion(), angles);
}

template <int N>
int32_t selectRealTangentRoots(const CompanionEigenvalues<N>& eigenvalues, std::array<double, kMaxTangentRoots>& angles)
{
    // The angle measure of each eigenvalue's imaginary part; NaN fails every test below.
    std::array<double, N> offReal;
    int32_t qualifying = 0;
    for (Eigen::Index i = 0; i < eigenvalues.size(); ++i) {
        const std::complex<double> lambda = eigenvalues[i];
        offReal[static_cast<std::size_t>(i)] = std::abs(lambda.imag()) / (1.0 + std::norm(lambda));
        qualifying += offReal[static_cast<std::size_t>(i)] < kRealRootTolerance ? 1 : 0;
    }
    // With more candidates than room, raise the bound to the measure of the last one that fits.
    double bound = kRealRootTolerance;
    if (qualifying > kMaxTangentRoots) {
        std::array<double, N> sorted = offReal;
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

template int32_t selectRealTangentRoots<16>(const CompanionEigenvalues<16>&, std::array<double, kMaxTangentRoots>&);
template int32_t selectRealTangentRoots<24>(const CompanionEigenvalues<24>&, std::array<double, kMaxTangentRoots>&);

} // namespace orvo::raw_ik
