#pragma once

#include "tangent_root_solver.h"

namespace orvo::raw_ik {

/// The eigenvalues of @p matrix alone, without its Schur form: Eigen's Hessenberg reduction, then
/// the Francis double-shift QR iteration (the EISPACK hqr scheme) restricted to the active window,
/// which leaves alone the rows and columns that only the Schur form needs. Eigenvalues come in the
/// order of the quasi-triangular diagonal; a complex pair as (re, +im) then (re, −im) or the reverse.
/// False when the input is not finite or the iteration does not converge (40 steps per row in all).
template <int N>
bool calcHessenbergEigenvalues(const CompanionMatrix<N>& matrix, CompanionEigenvalues<N>& eigenvalues);

extern template bool calcHessenbergEigenvalues<16>(const CompanionMatrix<16>&, CompanionEigenvalues<16>&);
extern template bool calcHessenbergEigenvalues<24>(const CompanionMatrix<24>&, CompanionEigenvalues<24>&);

} // namespace orvo::raw_ik
