#pragma once

#include <array>

#include <Eigen/Core>

#include "graph_execution.h"
#include "tangent_root_solver.h"

namespace orvo::raw_ik {

/// The three coefficients of a root polynomial: x², x and 1.
using TangentPolynomial = std::array<TangentCoefficients, 3>;

/// The eight spurious roots that the widened root polynomial of some geometries carries at the
/// same place for every target, and how to leave them out of the eigenvalue problem.
///
/// Widening six equations in nine monomials to twelve in twelve (tangent_root_solver.h) adds eight
/// roots to the sixteen of the geometry. Where their eigenvectors [v; λ·v] have v in one fixed
/// four-dimensional subspace S of the monomials (the HC10, Pro1300 and painting geometries: the
/// half-angle factors 1 + t² of the two eliminated angles vanish there), S × S is invariant under
/// the companion matrix [0 I; B0 B1] of every target. With T the orthogonal complement of S, the
/// companion is then block triangular in the basis (S × S, T × T), and the sixteen roots of the
/// geometry are the eigenvalues of the companion of the quadratic I·x² − TᵀB1T·x − TᵀB0T: a 16x16
/// problem in place of 24x24, about three times cheaper.
class SpuriousRootDeflation
{
public:
    /// Dimension of T: the monomial directions that carry the geometry's roots.
    static constexpr int kKept = 8;
    using Basis = Eigen::Matrix<double, 12, kKept>;
    using Spurious = Eigen::Matrix<double, 12, 12 - kKept>;

    /// No deflation: every root node solves the full problem.
    SpuriousRootDeflation() = default;

    /// The deflation of a geometry whose root polynomials at three unrelated targets are @p samples:
    /// the eigenvalues that all three companions share are taken as the spurious ones, and their
    /// eigenvectors must span S × S with S four-dimensional and invariant at each sample. None when
    /// that does not hold (most geometries: their spurious roots move with the target).
    static SpuriousRootDeflation find(const std::array<TangentPolynomial, 3>& samples);

    /// find() on the root polynomials of @p graph at three fixed targets.
    template <class Graph>
    static SpuriousRootDeflation findFor(const Graph& graph);

    bool isActive() const { return m_active; }
    /// T, orthonormal columns.
    const Basis& kept() const { return m_kept; }
    /// S, orthonormal columns.
    const Spurious& spurious() const { return m_spurious; }

    /// Whether S × S is invariant under the companion of @p blocks up to @p tolerance relative to
    /// its size: the coupling blocks Tᵀ·B0·S and Tᵀ·B1·S are negligible. False for NaN.
    bool separates(const CompanionBlocks& blocks, double tolerance) const;
    /// The 16x16 companion [0 I; TᵀB0T TᵀB1T] of the geometry's own roots.
    CompanionMatrix<2 * kKept> deflate(const CompanionBlocks& blocks) const;

private:
    bool m_active = false;
    Basis m_kept = Basis::Zero();
    Spurious m_spurious = Spurious::Zero();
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
