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

// 1-norm condition number of the leading coefficient above which its companion matrix is taken
// as singular: its entries then carry errors of about ε·cond and the roots with them. The root
// variable tan(θ/2) is infinite at a half turn θ = ±π, so a pose with a solution there (the
// painting arm's raw θ4 = π beside its J4 = ±π/2, a root joint at ±π) makes the leading
// coefficient singular up to rounding: measured cond above 1e17 there, at most 1.6e11 in 2000
// random poses (painting, HC10, CVR038); the painting arm at J4 = π/2 − 3e-5 needs the turn from
// about 1e12 on.
constexpr double kSingularLeadingCondition = 1e12;
// tan(ψ/2) of the turn ψ of the root variable used for a singular leading coefficient: a root at
// ψ + π is as rare as one at π in a random pose, and it is not a branch value of any graph.
constexpr double kTurnTangent = 0.5;
constexpr double kHalfTurn = 3.141592653589793;

// Angle distance of two roots below which they count as a near-double root, which the full
// problem resolves better than a deflation that moves with the target: the exact zero and
// identity blocks of a companion (the full one, or the kept one of a fixed deflation) keep its
// rounding from splitting such a pair much, while the dense basis of a moving deflation perturbs
// it like any dense matrix. Measured beside J4 = 0 (where two branches meet in a double root):
// the pair to about 1e-12 in the full problem, 1e-10 to 1e-8 deflated, or a complex pair in place
// of two real roots. Two roots this close are rare elsewhere, so the full problem costs little.
constexpr double kNearDoubleRoot = 1e-4;

bool hasNearDoubleRoot(const std::array<double, kMaxTangentRoots>& angles, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        for (int32_t j = i + 1; j < count; ++j) {
            // The angles lie in (−π, π]: a pair may sit on either side of the half turn.
            const double apart = std::abs(angles[static_cast<std::size_t>(i)] - angles[static_cast<std::size_t>(j)]);
            if (std::min(apart, 2.0 * kHalfTurn - apart) < kNearDoubleRoot)
                return true;
        }
    return false;
}

double normOne(const Matrix12d& m) { return m.cwiseAbs().colwise().sum().maxCoeff(); }

bool isSingularLeading(const Matrix12d& leading, const Matrix12d& inverse)
{
    return !inverse.allFinite() || !(normOne(leading) * normOne(inverse) <= kSingularLeadingCondition);
}

CompanionBlocks blocksOf(const Matrix12d& inverse, const TangentCoefficients& coeffX1, const TangentCoefficients& coeffX0)
{
    CompanionBlocks blocks;
    blocks.b0.noalias() = -inverse * widen(coeffX0);
    blocks.b1.noalias() = -inverse * widen(coeffX1);
    return blocks;
}

// The roots of the polynomial in the turned variable y = tan((θ − ψ)/2), x = (y + t)/(1 − t·y),
// t = tan(ψ/2): (1 − t·y)²·P(x) = Q2·y² + Q1·y + Q0, whose leading coefficient Q2 = t²·P(−1/t)
// is regular unless θ = ψ + π is a root as well. The angles come back turned by ψ. Returns −1,
// writing nothing, when Q2 is singular too. The turn maps the monomials' null vectors onto
// themselves, so a geometry's @p deflation holds for the turned polynomial as well.
int32_t solveTurnedTangentRoots(const TangentCoefficients& coeffX2, const TangentCoefficients& coeffX1,
                                const TangentCoefficients& coeffX0, std::array<double, kMaxTangentRoots>& angles,
                                const SpuriousRootDeflation* deflation)
{
    constexpr double t = kTurnTangent;
    const TangentCoefficients turnedX2 = coeffX2 - t * coeffX1 + (t * t) * coeffX0;
    const TangentCoefficients turnedX1 = (2.0 * t) * (coeffX2 - coeffX0) + (1.0 - t * t) * coeffX1;
    const TangentCoefficients turnedX0 = (t * t) * coeffX2 + t * coeffX1 + coeffX0;
    const Matrix12d leading = widen(turnedX2);
    if (isSingularLeading(leading, Eigen::PartialPivLU<Matrix12d>(leading).inverse()))
        return -1;
    const int32_t count = solveTangentRoots(turnedX2, turnedX1, turnedX0, angles, deflation);
    const double turn = 2.0 * std::atan(t);
    for (int32_t i = 0; i < count; ++i) {
        double& angle = angles[static_cast<std::size_t>(i)];
        angle += turn;
        if (angle > kHalfTurn)
            angle -= 2.0 * kHalfTurn;
    }
    return count;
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
    blocks = blocksOf(inverse, coeffX1, coeffX0);
    return true;
}

int32_t solveTangentRoots(const TangentCoefficients& coeffX2, const TangentCoefficients& coeffX1,
                          const TangentCoefficients& coeffX0, std::array<double, kMaxTangentRoots>& angles,
                          const SpuriousRootDeflation* deflation)
{
    const Matrix12d leading = widen(coeffX2);
    const Matrix12d inverse = Eigen::PartialPivLU<Matrix12d>(leading).inverse();
    // Singular in both variables (roots near π and near ψ + π): the plain one, as far as it goes.
    if (isSingularLeading(leading, inverse)) {
        const int32_t turned = solveTurnedTangentRoots(coeffX2, coeffX1, coeffX0, angles, deflation);
        if (turned >= 0 || !inverse.allFinite())
            return std::max(turned, 0);
    }
    const CompanionBlocks blocks = blocksOf(inverse, coeffX1, coeffX0);
    // The spurious roots sit apart exactly only up to rounding of B; a coupling far above that
    // (a geometry the deflation was not found for) takes the full problem.
    if (deflation != nullptr && deflation->isActive()) {
        CompanionMatrix<SpuriousRootDeflation::kKept> kept;
        if (deflation->deflate(blocks, kDeflationCoupling, kept)) {
            const int32_t count = selectRealRootsOf(kept, angles);
            if (!deflation->movesWithTarget() || !hasNearDoubleRoot(angles, count))
                return count;
        }
    }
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
