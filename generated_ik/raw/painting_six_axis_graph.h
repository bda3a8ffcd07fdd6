#pragma once

#include <Eigen/Core>

namespace orvo {

/// Link constants the painting-arm solver graph reads: lengths in metres, the two wrist tilts in
/// radians (the base height is removed before the graph runs).
struct PaintingSixAxisLinks
{
    double k1 = 0.0; ///< upper arm, joint 2 to joint 3
    double k2 = 0.0; ///< forearm, joint 4 to joint 5
    double k3 = 0.0; ///< wrist link from joint 5 to the second tilt
    double k4 = 0.0; ///< last link, from the second tilt to joint 6
    double k5 = 0.0; ///< tilt before joint 5
    double k6 = 0.0; ///< tilt before the last link
};

/// Coefficients of the root polynomial of the painting graph in x = tan(theta4/2): six equations
/// in the nine monomials tan(theta2/2)^i * tan(theta3/2)^j, column 3*(2-i) + (2-j).
struct PaintingSixAxisRootCoefficients
{
    Eigen::Matrix<double, 6, 9> x2; ///< coefficient of x^2
    Eigen::Matrix<double, 6, 9> x1; ///< coefficient of x
    Eigen::Matrix<double, 6, 9> x0; ///< constant term
};

/// Builds the root polynomial of @p rawTarget (4x4, column-major, raw frame). False when the
/// elimination matrix of the target has a non-finite inverse.
bool calcPaintingSixAxisRootCoefficients(const PaintingSixAxisLinks& links, const Eigen::Matrix4d& rawTarget,
                                         PaintingSixAxisRootCoefficients& coefficients);

} // namespace orvo
