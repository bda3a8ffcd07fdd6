#include "spurious_root_deflation.h"

#include <Eigen/Eigenvalues>
#include <Eigen/Geometry>
#include <Eigen/QR>
#include <Eigen/SVD>

namespace orvo::raw_ik {

namespace {

using Matrix24d = CompanionMatrix<24>;
using Monomials = Eigen::Matrix<double, 12, Eigen::Dynamic, 0, 12, 8>;
constexpr int kSpuriousRoots = 8;
// Two computed eigenvalues count as one root of the geometry within this relative distance; the
// spurious roots are double (one pair from each eliminated angle), accurate to about 1e-8.
constexpr double kSharedRootTolerance = 1e-6;
// Relative size of the coupling below which V counts as invariant at a sample.
constexpr double kInvariantTolerance = 1e-9;

bool hasEigenvalueNear(const CompanionEigenvalues<24>& values, std::complex<double> lambda)
{
    for (Eigen::Index i = 0; i < values.size(); ++i)
        if (std::abs(values[i] - lambda) <= kSharedRootTolerance * (1.0 + std::abs(lambda)))
            return true;
    return false;
}

// Column 3·(3 − i) + (2 − j) of the monomials stands for tα^i·tβ^j (tangent_root_solver.h).
int monomial(int i, int j) { return 3 * (3 - i) + (2 - j); }

// The real and imaginary parts of (tβ², tβ, 1) = (−1, ±i, 1) times every tα-monomial.
Monomials betaAtImaginaryUnit()
{
    Monomials w = Monomials::Zero(12, 8);
    for (int i = 0; i < 4; ++i) {
        w(monomial(i, 2), 2 * i) = -M_SQRT1_2;
        w(monomial(i, 0), 2 * i) = M_SQRT1_2;
        w(monomial(i, 1), 2 * i + 1) = 1.0;
    }
    return w;
}

// The real and imaginary parts of (tα³, tα², tα, 1) = (∓i, −1, ±i, 1) times every tβ-monomial.
Monomials alphaAtImaginaryUnit()
{
    Monomials w = Monomials::Zero(12, 6);
    for (int j = 0; j < 3; ++j) {
        w(monomial(2, j), 2 * j) = -M_SQRT1_2;
        w(monomial(0, j), 2 * j) = M_SQRT1_2;
        w(monomial(3, j), 2 * j + 1) = -M_SQRT1_2;
        w(monomial(1, j), 2 * j + 1) = M_SQRT1_2;
    }
    return w;
}

// An orthonormal basis of the twelve monomials whose first columns span those of @p w.
Eigen::Matrix<double, 12, 12> completed(const Monomials& w)
{
    return Eigen::HouseholderQR<Monomials>(w).householderQ();
}

// The monomial parts of the eigenvectors of the eigenvalues that the three companions share, when
// there are eight of them spanning four dimensions (the spurious roots of a geometry whose
// spurious roots stay in place), completed to an orthonormal basis. Empty otherwise.
Eigen::Matrix<double, 12, Eigen::Dynamic, 0, 12, 12> sharedSpuriousMonomials(const std::array<CompanionBlocks, 3>& blocks)
{
    const Eigen::EigenSolver<Matrix24d> first(blocks[0].companion(), true);
    const Eigen::EigenSolver<Matrix24d> second(blocks[1].companion(), false);
    const Eigen::EigenSolver<Matrix24d> third(blocks[2].companion(), false);
    if (first.info() != Eigen::Success || second.info() != Eigen::Success || third.info() != Eigen::Success)
        return {};

    // Real and imaginary parts of the monomial parts v.
    Eigen::Matrix<double, 12, 2 * kSpuriousRoots> heads = Eigen::Matrix<double, 12, 2 * kSpuriousRoots>::Zero();
    int shared = 0;
    for (Eigen::Index i = 0; i < 24; ++i) {
        const std::complex<double> lambda = first.eigenvalues()[i];
        if (!hasEigenvalueNear(second.eigenvalues(), lambda) || !hasEigenvalueNear(third.eigenvalues(), lambda))
            continue;
        if (shared == kSpuriousRoots)
            return {};
        const Eigen::Matrix<std::complex<double>, 12, 1> v = first.eigenvectors().col(i).head<12>();
        heads.col(2 * shared) = v.real();
        heads.col(2 * shared + 1) = v.imag();
        ++shared;
    }
    if (shared != kSpuriousRoots)
        return {};
    const Eigen::JacobiSVD<Eigen::Matrix<double, 12, 2 * kSpuriousRoots>> svd(heads, Eigen::ComputeFullU);
    const Eigen::VectorXd& sigma = svd.singularValues();
    constexpr int kDirections = 4;
    if (!(sigma[kDirections - 1] > 1e-6 * sigma[0]) || !(sigma[kDirections] <= 1e-9 * sigma[0]))
        return {};
    return svd.matrixU();
}

template <int M>
using Span = Eigen::Matrix<double, 24, M>;
using KeptBasis = Eigen::Matrix<double, 24, SpuriousRootDeflation::kKept>;

// C·M and Cᵀ·M for C = [0 I; B0 B1], without forming C. Coefficient-based products: at these
// fixed sizes they are several times cheaper than the blocked general product.
template <int M>
Span<M> timesCompanion(const CompanionBlocks& b, const Span<M>& m)
{
    Span<M> r;
    r.template topRows<12>() = m.template bottomRows<12>();
    r.template bottomRows<12>() = b.b0.lazyProduct(m.template topRows<12>()) + b.b1.lazyProduct(m.template bottomRows<12>());
    return r;
}

template <int M>
Span<M> timesTransposedCompanion(const CompanionBlocks& b, const Span<M>& m)
{
    Span<M> r;
    r.template topRows<12>() = b.b0.transpose().lazyProduct(m.template bottomRows<12>());
    r.template bottomRows<12>() = m.template topRows<12>() + b.b1.transpose().lazyProduct(m.template bottomRows<12>());
    return r;
}

// The steps from the current space @p spurious (M columns) down to V, the directions dropped last
// being @p dropped; the first @p filled columns of @p kept hold the directions dropped so far. Then
// the kept problem Uᵀ·C·U, and whether the coupling Uᵀ·C·V is within @p tolerance.
template <int M, int R>
bool reduceAndDeflate(const CompanionBlocks& b, const Span<M>& spurious, const Span<R>& dropped, KeptBasis& keptBasis,
                      int filled, double tolerance, CompanionMatrix<SpuriousRootDeflation::kKept>& kept)
{
    constexpr int kKept = SpuriousRootDeflation::kKept;
    if constexpr (M == kSpuriousRoots) {
        Span<24> both;
        both << keptBasis, spurious;
        const Eigen::Matrix<double, kKept, 24> image = keptBasis.transpose().lazyProduct(timesCompanion(b, both));
        kept = image.template leftCols<kKept>();
        // Written so that NaN fails.
        return image.template rightCols<kSpuriousRoots>().norm() <= tolerance * (b.b0.norm() + b.b1.norm());
    } else {
        // y maps into the current space exactly when C·y is orthogonal to the directions dropped
        // last (it is to the earlier ones, by the earlier steps): the next space is the null space
        // of (Cᵀ·dropped)ᵀ·spurious, whose rank is two. Its row space, the first two Householder
        // directions of a pivoting QR, is dropped.
        const Eigen::Matrix<double, M, R> constraints = spurious.transpose().lazyProduct(timesTransposedCompanion(b, dropped));
        const Eigen::ColPivHouseholderQR<Eigen::Matrix<double, M, R>> qr(constraints);
        Span<M> turned = spurious;
        turned.applyOnTheRight(qr.householderQ().setLength(2));
        const Span<2> next = turned.template leftCols<2>();
        keptBasis.template middleCols<2>(filled) = next;
        return reduceAndDeflate<M - 2, 2>(b, turned.template rightCols<M - 2>(), next, keptBasis, filled + 2, tolerance, kept);
    }
}

} // namespace

std::array<Eigen::Matrix4d, 3> deflationProbeTargets()
{
    const auto target = [](double angle, const Eigen::Vector3d& axis, const Eigen::Vector3d& position) {
        Eigen::Matrix4d t = Eigen::Matrix4d::Identity();
        t.topLeftCorner<3, 3>() = Eigen::AngleAxisd(angle, axis.normalized()).toRotationMatrix();
        t.topRightCorner<3, 1>() = position;
        return t;
    };
    return {target(0.7, {1.0, 2.0, 3.0}, {0.31, -0.22, 0.47}), target(2.1, {-3.0, 1.0, 0.5}, {-0.18, 0.41, 0.12}),
            target(-1.3, {0.4, -2.0, 1.1}, {0.52, 0.27, -0.35})};
}

SpuriousRootDeflation SpuriousRootDeflation::find(const std::array<TangentPolynomial, 3>& samples)
{
    std::array<CompanionBlocks, 3> blocks;
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (!calcCompanionBlocks(samples[i][0], samples[i][1], samples[i][2], blocks[i]))
            return {};
    // The smallest W first: fewer steps per target.
    const auto shared = sharedSpuriousMonomials(blocks);
    if (shared.cols() > 0)
        if (SpuriousRootDeflation d = holding(shared.leftCols(4), shared.rightCols(8), blocks); d.isActive())
            return d;
    const Monomials alpha = alphaAtImaginaryUnit();
    if (SpuriousRootDeflation d = holding(alpha, completed(alpha).rightCols(6), blocks); d.isActive())
        return d;
    const Monomials beta = betaAtImaginaryUnit();
    return holding(beta, completed(beta).rightCols(4), blocks);
}

SpuriousRootDeflation SpuriousRootDeflation::holding(const Monomials& monomials, const Monomials& complement,
                                                     const std::array<CompanionBlocks, 3>& blocks)
{
    SpuriousRootDeflation deflation;
    deflation.m_monomials = monomials;
    deflation.m_complement = complement;
    deflation.m_active = true;
    CompanionMatrix<kKept> kept;
    for (const CompanionBlocks& b : blocks)
        if (!deflation.deflate(b, kInvariantTolerance, kept))
            return {};
    return deflation;
}

bool SpuriousRootDeflation::deflate(const CompanionBlocks& blocks, double tolerance, CompanionMatrix<kKept>& kept) const
{
    switch (m_active ? m_monomials.cols() : 0) {
    case 4:
        return deflateWith<4>(blocks, tolerance, kept);
    case 6:
        return deflateWith<6>(blocks, tolerance, kept);
    case 8:
        return deflateWith<8>(blocks, tolerance, kept);
    default:
        return false;
    }
}

template <int D>
bool SpuriousRootDeflation::deflateWith(const CompanionBlocks& blocks, double tolerance, CompanionMatrix<kKept>& kept) const
{
    // V shrinks from W × W while the dropped directions fill the kept basis U, the orthogonal
    // complement of W × W first. Of that complement only the pairs (0, w⊥) constrain the first
    // step: Cᵀ maps (w⊥, 0) to (0, w⊥), orthogonal to W × W.
    const Eigen::Matrix<double, 12, D> w = m_monomials;
    const Eigen::Matrix<double, 12, 12 - D> complement = m_complement;
    if constexpr (D == 4) {
        // V = W × W itself and U = W⊥ × W⊥: the kept problem is the companion of the quadratic
        // I·x² − W⊥ᵀB1W⊥·x − W⊥ᵀB0W⊥, with the exact zero and identity blocks of a companion.
        kept.template topLeftCorner<8, 8>().setZero();
        kept.template topRightCorner<8, 8>().setIdentity();
        kept.template bottomLeftCorner<8, 8>().noalias() = complement.transpose() * (blocks.b0 * complement);
        kept.template bottomRightCorner<8, 8>().noalias() = complement.transpose() * (blocks.b1 * complement);
        const double coupling = (complement.transpose() * (blocks.b0 * w)).norm() + (complement.transpose() * (blocks.b1 * w)).norm();
        // Written so that NaN fails.
        return coupling <= tolerance * (blocks.b0.norm() + blocks.b1.norm());
    } else {
        Span<2 * D> spurious = Span<2 * D>::Zero();
        spurious.template topLeftCorner<12, D>() = w;
        spurious.template bottomRightCorner<12, D>() = w;
        KeptBasis keptBasis = KeptBasis::Zero();
        keptBasis.template topLeftCorner<12, 12 - D>() = complement;
        keptBasis.template block<12, 12 - D>(12, 12 - D) = complement;
        Span<12 - D> dropped;
        dropped.template topRows<12>().setZero();
        dropped.template bottomRows<12>() = complement;
        return reduceAndDeflate(blocks, spurious, dropped, keptBasis, 24 - 2 * D, tolerance, kept);
    }
}

} // namespace orvo::raw_ik
