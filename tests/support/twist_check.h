#pragma once

#include <Eigen/Core>
#include <Eigen/Geometry>

#include "generated_ik/chain_frame.h"

namespace orvo::test {

/// The spatial twist (ω; ṗ − ω × p) of the central finite difference of @p fk about @p q in
/// joint @p joint with step @p h: what J·e_joint of a spatial Jacobian must equal.
template <class Fk>
Eigen::Matrix<double, 6, 1> finiteDifferenceTwist(Fk&& fk, const YaikSolution& q, int joint, double h = 1e-6)
{
    YaikSolution plus = q, minus = q;
    plus[static_cast<size_t>(joint)] += h;
    minus[static_cast<size_t>(joint)] -= h;
    const Eigen::Matrix4d fp = fk(plus), fm = fk(minus), f = fk(q);
    const Eigen::Matrix3d rDot = (fp.topLeftCorner<3, 3>() - fm.topLeftCorner<3, 3>()) / (2.0 * h);
    const Eigen::Matrix3d omegaHat = rDot * f.topLeftCorner<3, 3>().transpose();
    const Eigen::Vector3d omega(0.5 * (omegaHat(2, 1) - omegaHat(1, 2)), 0.5 * (omegaHat(0, 2) - omegaHat(2, 0)),
                                0.5 * (omegaHat(1, 0) - omegaHat(0, 1)));
    const Eigen::Vector3d pDot = (fp.topRightCorner<3, 1>() - fm.topRightCorner<3, 1>()) / (2.0 * h);
    Eigen::Matrix<double, 6, 1> twist;
    twist.head<3>() = omega;
    twist.tail<3>() = pDot - omega.cross(Eigen::Vector3d(f.topRightCorner<3, 1>()));
    return twist;
}

} // namespace orvo::test
