#pragma once

#include <array>

#include <Eigen/Core>

#include "graph_execution.h"
#include "tangent_root_solver.h"

namespace orvo::raw_ik {

/// The three coefficients of a root polynomial: x², x and 1.
using TangentPolynomial = std::array<TangentCoefficients, 3>;

/// The eight spurious roots that widening adds to the root polynomial of a geometry, and how to
/// leave them out of the eigenvalue problem.
///
/// Widening six equations in nine monomials to twelve in twelve (tangent_root_solver.h) adds eight
/// roots to the sixteen of the geometry. They come from the half-angle factors 1 + t² of the two
/// eliminated angles, and the monomial parts v of their eigenvectors [v; λ·v] lie in one fixed
/// subspace W of the monomials, the same for every target:
/// - at tβ = ±i the monomials of β are (−1, ±i, 1), so v lies in the 8-dimensional span of all
///   tα-monomials times (−1, 0, 1) and (0, 1, 0) (the ABB geometries);
/// - at tα = ±i those of α are (∓i, −1, ±i, 1), so v lies in the 6-dimensional span of
///   (0, −1, 0, 1) and (−1, 0, 1, 0) times all tβ-monomials (CVR038, Rokae);
/// - where the spurious roots do not move with the target (HC10, Pro1300, painting), v lies in a
///   4-dimensional subspace that their shared eigenvectors reveal.
/// The spurious roots then span the largest subspace V of W × W that the companion matrix
/// C = [0 I; B0 B1] maps into itself, eight-dimensional. No real root lies in it, since a real
/// root's v holds the real monomials of its angles. V is found per target in dim W − 4 steps from
/// W × W, each dropping the two directions whose image under C leaves what is left (none where W
/// is 4-dimensional: W × W is invariant itself). In an orthonormal basis (V, U) of R²⁴ the
/// companion is block triangular, and the sixteen roots of the geometry are the eigenvalues of
/// Uᵀ·C·U: a 16x16 problem in place of 24x24, about three times cheaper.
class SpuriousRootDeflation
{
public:
    /// Dimension of the kept problem: the companion's 24 minus the eight spurious roots.
    static constexpr int kKept = 16;

    /// No deflation: every root node solves the full problem.
    SpuriousRootDeflation() = default;

    /// The deflation of a geometry whose root polynomials at three unrelated targets are @p samples:
    /// the first of the subspaces W above for which V is invariant at each sample. None when there
    /// is none (NaN samples, or a polynomial without such spurious roots).
    static SpuriousRootDeflation find(const std::array<TangentPolynomial, 3>& samples);

    /// find() on the root polynomials of @p graph at three fixed targets.
    template <class Graph>
    static SpuriousRootDeflation findFor(const Graph& graph);

    bool isActive() const { return m_active; }
    /// Dimension of W: 4, 6 or 8; 0 when inactive.
    int spuriousMonomials() const { return m_active ? static_cast<int>(m_monomials.cols()) : 0; }
    /// Whether V moves with the target (W more than 4-dimensional): the kept problem is then a
    /// dense matrix rather than the companion of a quadratic.
    bool movesWithTarget() const { return spuriousMonomials() > 4; }

    /// The 16x16 matrix Uᵀ·C·U of the geometry's own roots of the companion of @p blocks. False,
    /// leaving @p kept unspecified, when V is not invariant up to @p tolerance relative to the size
    /// of C (a polynomial the deflation does not hold for; NaN fails).
    bool deflate(const CompanionBlocks& blocks, double tolerance, CompanionMatrix<kKept>& kept) const;

private:
    using Monomials = Eigen::Matrix<double, 12, Eigen::Dynamic, 0, 12, 8>;

    /// deflate() for a W of @p D dimensions: fixed sizes throughout.
    template <int D>
    bool deflateWith(const CompanionBlocks& blocks, double tolerance, CompanionMatrix<kKept>& kept) const;

    /// The deflation of W = @p monomials (its orthogonal @p complement given as well) when it holds
    /// at each sample of @p blocks, else none.
    static SpuriousRootDeflation holding(const Monomials& monomials, const Monomials& complement,
                                         const std::array<CompanionBlocks, 3>& blocks);

    bool m_active = false;
    /// W, orthonormal columns.
    Monomials m_monomials;
    /// Its orthogonal complement in the twelve monomials.
    Monomials m_complement;
};

/// Three fixed targets in no special relation to any geometry (rotations about skew axes,
/// positions of the size of a robot arm), whose root polynomials reveal its spurious roots.
std::array<Eigen::Matrix4d, 3> deflationProbeTargets();

template <class Graph>
SpuriousRootDeflation SpuriousRootDeflation::findFor(const Graph& graph)
{
    std::array<TangentPolynomial, 3> samples;
    const std::array<Eigen::Matrix4d, 3> targets = deflationProbeTargets();
    for (std::size_t i = 0; i < samples.size(); ++i) {
        RootSystem system;
        system.setZero();
        graph.buildRootSystem(RawTarget(targets[i]), system);
        if (!calcRootPolynomial(system, samples[i][0], samples[i][1], samples[i][2]))
            return {};
    }
    return find(samples);
}

} // namespace orvo::raw_ik
