#pragma once

#include <array>
#include <complex>
#include <cstdint>

#include <Eigen/Core>

#include <orvo/tolerances.h>

namespace orvo::raw_ik {

/// Most angles solveTangentRoots writes.
constexpr int32_t kMaxTangentRoots = 16;
/// Imaginary part below which an eigenvalue counts as a real root (strictly).
constexpr double kRealRootTolerance = kSingularityTolerance;

/// One coefficient of the matrix polynomial of a root node: six equations (rows) in nine monomials
/// (columns) of two further half-angle tangents, column 3·(2 − i) + (2 − j) standing for tα^i·tβ^j.
using TangentCoefficients = Eigen::Matrix<double, 6, 9>;
/// The 24 eigenvalues of the companion matrix of a widened polynomial.
using TangentEigenvalues = Eigen::Matrix<std::complex<double>, 24, 1>;

/// The angles θ = 2·atan(x) of the real roots x of det(E(coeffX2)·x² + E(coeffX1)·x + E(coeffX0)),
/// where E widens a 6x9 coefficient to 12x12 (the equations times tα and as they are).
/// Writes at most kMaxTangentRoots angles, in (−π, π), into @p angles in the order the eigenvalue
/// decomposition delivers the roots, without sorting or de-duplication, and returns their number.
/// Returns 0 and writes nothing when E(coeffX2) has an inverse with a non-finite entry or when the
/// eigenvalue decomposition does not succeed (NaN or infinite input, no convergence).
int32_t solveTangentRoots(const TangentCoefficients& coeffX2, const TangentCoefficients& coeffX1,
                          const TangentCoefficients& coeffX0, std::array<double, kMaxTangentRoots>& angles);

/// The selection step of solveTangentRoots: visits @p eigenvalues in order and writes 2·atan(Re λ)
/// of each with |Im λ| < kRealRootTolerance (NaN fails) until kMaxTangentRoots are written; returns
/// their number.
int32_t selectRealTangentRoots(const TangentEigenvalues& eigenvalues, std::array<double, kMaxTangentRoots>& angles);

} // namespace orvo::raw_ik
