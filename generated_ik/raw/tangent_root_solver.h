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
/// The 24 eigenvalues of the companion matrix of a widened polynomial.
using TangentEigenvalues = Eigen::Matrix<std::complex<double>, 24, 1>;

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
int32_t solveTangentRoots(const TangentCoefficients& coeffX2, const TangentCoefficients& coeffX1,
                          const TangentCoefficients& coeffX0, std::array<double, kMaxTangentRoots>& angles);

/// The selection step of solveTangentRoots: writes 2·atan(Re λ) of each eigenvalue whose imaginary
/// part, in angle, is below kRealRootTolerance (NaN fails), in the order of @p eigenvalues; when more
/// than kMaxTangentRoots qualify, those nearest the real axis. Returns their number.
int32_t selectRealTangentRoots(const TangentEigenvalues& eigenvalues, std::array<double, kMaxTangentRoots>& angles);

} // namespace orvo::raw_ik
