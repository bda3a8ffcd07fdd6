#include "spurious_root_deflation.h"

#include <Eigen/Eigenvalues>
#include <Eigen/Geometry>
#include <Eigen/SVD>

namespace orvo::raw_ik {

namespace {

using Matrix24d = CompanionMatrix<24>;
constexpr int kSpuriousRoots = 2 * (12 - SpuriousRootDeflation::kKept);
// Two computed eigenvalues count as one root of the geometry within this relative distance; the
// spurious roots are double (one pair from each eliminated angle), accurate to about 1e-8.
constexpr double kSharedRootTolerance = 1e-6;
// Relative size of the coupling block T·B·S below which S × S counts as invariant at a sample.
constexpr double kInvariantTolerance = 1e-9;

bool hasEigenvalueNear(const CompanionEigenvalues<24>& values, std::complex<double> lambda)
{
    for (Eigen::Index i = 0; i < values.size(); ++i)
        if (std::abs(values[i] - lambda) <= kSharedRootTolerance * (1.0 + std::abs(lambda)))
            return true;
    return false;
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
    std::array<Matrix24d, 3> companions;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (!calcCompanionBlocks(samples[i][0], samples[i][1], samples[i][2], blocks[i]))
            return {};
        companions[i] = blocks[i].companion();
    }
    const Eigen::EigenSolver<Matrix24d> first(companions[0], true);
    const Eigen::EigenSolver<Matrix24d> second(companions[1], false);
    const Eigen::EigenSolver<Matrix24d> third(companions[2], false);
    if (first.info() != Eigen::Success || second.info() != Eigen::Success || third.info() != Eigen::Success)
        return {};

    // The monomial parts v of the eigenvectors of the shared eigenvalues, real and imaginary parts.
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
    constexpr int kSpuriousDirections = 12 - kKept;
    if (!(sigma[kSpuriousDirections - 1] > 1e-6 * sigma[0]) || !(sigma[kSpuriousDirections] <= 1e-9 * sigma[0]))
        return {};

    SpuriousRootDeflation deflation;
    deflation.m_spurious = svd.matrixU().leftCols<kSpuriousDirections>();
    deflation.m_kept = svd.matrixU().rightCols<kKept>();
    for (const CompanionBlocks& b : blocks)
        if (!deflation.separates(b, kInvariantTolerance))
            return {};
    deflation.m_active = true;
    return deflation;
}

bool SpuriousRootDeflation::separates(const CompanionBlocks& blocks, double tolerance) const
{
    const double coupling = (m_kept.transpose() * (blocks.b0 * m_spurious)).norm() +
                            (m_kept.transpose() * (blocks.b1 * m_spurious)).norm();
    // Written so that NaN fails.
    return coupling <= tolerance * (blocks.b0.norm() + blocks.b1.norm());
}

CompanionMatrix<2 * SpuriousRootDeflation::kKept> SpuriousRootDeflation::deflate(const CompanionBlocks& blocks) const
{
    CompanionMatrix<2 * kKept> c;
    c.topLeftCorner<kKept, kKept>().setZero();
    c.topRightCorner<kKept, kKept>().setIdentity();
    c.bottomLeftCorner<kKept, kKept>().noalias() = m_kept.transpose() * (blocks.b0 * m_kept);
    c.bottomRightCorner<kKept, kKept>().noalias() = m_kept.transpose() * (blocks.b1 * m_kept);
    return c;
}

} // namespace orvo::raw_ik
