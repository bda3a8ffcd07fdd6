#include "graph_execution.h"

#include <Eigen/LU>

namespace orvo::raw_ik {

void RootSystem::setZero()
{
    L.setZero();
    G.setZero();
    N2.setZero();
    N1.setZero();
    N0.setZero();
    H2.setZero();
    H1.setZero();
    H0.setZero();
}

bool calcRootPolynomial(const RootSystem& system, TangentCoefficients& coeffX2, TangentCoefficients& coeffX1,
                        TangentCoefficients& coeffX0)
{
    // L couples the eight monomials that the six equations share; eliminating them leaves six
    // equations in the nine monomials of the two remaining half-angle tangents.
    const Eigen::Matrix<double, 8, 8> inverse = Eigen::PartialPivLU<Eigen::Matrix<double, 8, 8>>(system.L).inverse();
    if (!inverse.allFinite())
        return false;
    const Eigen::Matrix<double, 6, 8> gv = system.G * inverse;
    coeffX2 = system.H2;
    coeffX2.noalias() += gv * system.N2;
    coeffX1 = system.H1;
    coeffX1.noalias() += gv * system.N1;
    coeffX0 = system.H0;
    coeffX0.noalias() += gv * system.N0;
    return true;
}

} // namespace orvo::raw_ik
