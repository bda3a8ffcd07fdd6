#pragma once

#include <array>
#include <complex>
#include <cstdint>

#include <Eigen/Core>

#include <orvo/tolerances.h>

namespace orvo::raw_ik {

/// Most angles solveTangentRoots writes.
constexpr int32_t kMaxTangentRoots = 16;
/// Imaginary part of an eigenvalue λ, in angle, below which it counts as a real root (strictly):
/// |Im λ| / (1 + |λ|²), the first-order change of θ = 2·atan(λ) per unit of λ being 2 / (1 + λ²).
/// A double root (the stretched or folded elbow, the boundary of the workspace) splits into a
/// complex pair of size √ε·‖A‖, well above 1e-6, so a tighter bound would lose the solution. A
/// near-real pair that is no root gives candidates that the verification drops.
constexpr double kRealRootTolerance = 1e-4;

/// One coefficient of the matrix polynomial of a root node: six equations (rows) in nine monomials
/// (columns) of two further half-angle tangents, column 3·(2 − i) + (2 − j) standing for tα^i·tβ^j.
using TangentCoefficients = Eigen::Matrix<double, 6, 9>;
/// The companion matrices of the root nodes: 24x24, or 16x16 once the spurious roots of a
/// geometry are deflated (spurious_root_deflation.h).
template <int N>
using CompanionMatrix = Eigen::Matrix<double, N, N>;
template <int N>
using CompanionEigenvalues = Eigen::Matrix<std::complex<double>, N, 1>;
/// The 24 eigenvalues of the companion matrix of a widened polynomial.
using TangentEigenvalues = CompanionEigenvalues<24>;

/// The lower blocks of the companion [0 I; B0 B1] of a widened polynomial E2·x² + E1·x + E0:
/// B0 = −E2⁻¹·E0, B1 = −E2⁻¹·E1. Its eigenvalues are the roots of the determinant.
struct CompanionBlocks
{
    Eigen::Matrix<double, 12, 12> b0, b1;

    CompanionMatrix<24> companion() const;
};

/// The companion blocks of E(coeffX2)·x² + E(coeffX1)·x + E(coeffX0) (E the widening below);
/// false when E(coeffX2) has an inverse with a non-finite entry.
bool calcCompanionBlocks(const TangentCoefficients& coeffX2, const TangentCoefficients& coeffX1,
                         const TangentCoefficients& coeffX0, CompanionBlocks& blocks);

class SpuriousRootDeflation;

/// The angles θ = 2·atan(x) of the real roots x of det(E(coeffX2)·x² + E(coeffX1)·x + E(coeffX0)),
/// where E widens a 6x9 coefficient to 12x12 (the equations times tα and as they are).
/// Writes at most kMaxTangentRoots angles, in (−π, π], into @p angles in the order the eigenvalue
/// decomposition delivers the roots, without sorting or de-duplication, and returns their number.
/// When E(coeffX2) is singular or nearly so (a root at or near the half turn θ = π, where x is
/// infinite), the polynomial is solved in the variable tan((θ − ψ)/2) of a turned angle instead,
/// which finds the half-turn root and keeps the others accurate (where the turned one is singular
/// as well, the plain variable serves as far as it goes).
/// Returns 0 and writes nothing when the leading coefficient has an inverse with a non-finite
/// entry in both variables or when the eigenvalue decomposition does not succeed (NaN or infinite
/// input, no convergence).
/// With an active @p deflation of the geometry that separates this polynomial's spurious roots,
/// only the 16x16 problem of its own roots is solved; the real roots are the same.
int32_t solveTangentRoots(const TangentCoefficients& coeffX2, const TangentCoefficients& coeffX1,
                          const TangentCoefficients& coeffX0, std::array<double, kMaxTangentRoots>& angles,
                          const SpuriousRootDeflation* deflation = nullptr);

/// The selection step of solveTangentRoots: writes 2·atan(Re λ) of each eigenvalue whose imaginary
/// part, in angle, is below kRealRootTolerance (NaN fails), in the order of @p eigenvalues; when more
/// than kMaxTangentRoots qualify, those nearest the real axis. Returns their number.
template <int N>
int32_t selectRealTangentRoots(const CompanionEigenvalues<N>& eigenvalues, std::array<double, kMaxTangentRoots>& angles);

extern template int32_t selectRealTangentRoots<16>(const CompanionEigenvalues<16>&, std::array<double, kMaxTangentRoots>&);
extern template int32_t selectRealTangentRoots<24>(const CompanionEigenvalues<24>&, std::array<double, kMaxTangentRoots>&);

} // namespace orvo::raw_ik
