#pragma once

#include <Eigen/Core>

namespace orvo {

/// Link constants the Rokae SR solver graph reads (metres).
struct RokaeSrLinks
{
    double c2E = 0.0; ///< straight distance from joint 2 to joint 3
    double a2 = 0.0;  ///< offset from joint 3 to joint 4
    double c3 = 0.0;  ///< forearm length
    double yW = 0.0;  ///< total lateral offset of the wrist
    double c4 = 0.0;  ///< distance from joint 5 to joint 6
};

/// The fixed tilt angle phi of the link from joint 2 to joint 3, stored per geometry as the graph
/// uses it (not derived from the link constants).
struct RokaeSrTilt
{
    double cosPhi;       ///< cos phi
    double sinPhi;       ///< sin phi
    double sinPhiSecond; ///< sin phi as stored for the first argument of the q5 step of the q3 = pi - K branch
    double tanPhi;       ///< tan phi
    double cosPhiSq;     ///< cos^2 phi
    double k;            ///< pi/2 - phi, the raw value of joint 2 that points the link along the arm
};

/// SR3: tan phi = 5/29.
constexpr RokaeSrTilt kRokaeSr3Tilt{0.985460115744348, 0.169906916507646, 0.169906916507646,
                                    0.172413793103448, 0.971131639722864, 1.40006111531961};
/// SR4: tan phi = 1/8; its two sine values differ in the last stored digit.
constexpr RokaeSrTilt kRokaeSr4Tilt{0.992277876713668, 0.124034734589209, 0.124034734589208,
                                    0.125, 0.984615384615385, 1.44644133224814};

/// Coefficients of the root polynomial of the Rokae SR graph in x = tan(q1/2): six equations in the
/// nine monomials tan(q5/2)^i * tan(q6/2)^j, column 3*(2-i) + (2-j).
struct RokaeSrRootCoefficients
{
    Eigen::Matrix<double, 6, 9> x2; ///< coefficient of x^2
    Eigen::Matrix<double, 6, 9> x1; ///< coefficient of x
    Eigen::Matrix<double, 6, 9> x0; ///< constant term
};

/// Builds the root polynomial of @p rawTarget (4x4, column-major, raw frame). False when the
/// elimination of q2, q3 and q4 is singular (c2E or a2 zero, or a non-finite constant).
bool calcRokaeSrRootCoefficients(const RokaeSrLinks& links, const Eigen::Matrix4d& rawTarget,
                                 RokaeSrRootCoefficients& coefficients);

} // namespace orvo
