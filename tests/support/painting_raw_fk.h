#pragma once

#include <array>
#include <cmath>

#include <Eigen/Geometry>

#include "generated_ik/raw/painting_six_axis_graph.h"

namespace orvo::test {

/// Link constants of a painting arm with an inclined wrist (both tilts the same angle, as the
/// painting model builds them).
inline PaintingSixAxisLinks paintingSampleLinks()
{
    return {0.85, 0.95, 0.14, 0.09, -0.95, -0.95};
}

/// The raw kinematics of the painting graph: the arm's chain at joint values theta + (0, pi/2, 0,
/// pi/2, -pi, pi/2), with the base height left out and the axes of the last frame relabelled into
/// the raw frame (z, y, -x).
inline Eigen::Matrix4d calcPaintingRawFk(const PaintingSixAxisLinks& k, const std::array<double, 6>& theta)
{
    using Eigen::AngleAxisd;
    using Eigen::Translation3d;
    using Eigen::Vector3d;
    const std::array<double, 6> offsets{0.0, M_PI / 2, 0.0, M_PI / 2, -M_PI, M_PI / 2};
    std::array<double, 6> q;
    for (int i = 0; i < 6; ++i)
        q[i] = theta[i] + offsets[i];
    const Eigen::Isometry3d chain(AngleAxisd(q[0], Vector3d::UnitZ()) * AngleAxisd(q[1], Vector3d::UnitY())
                                  * Translation3d(0, 0, k.k1) * AngleAxisd(-q[2], Vector3d::UnitY())
                                  * AngleAxisd(-q[3], Vector3d::UnitX()) * Translation3d(-k.k2, 0, 0)
                                  * AngleAxisd(-k.k5, Vector3d::UnitY()) * AngleAxisd(-q[4], Vector3d::UnitX())
                                  * Translation3d(-k.k3, 0, 0) * AngleAxisd(k.k6, Vector3d::UnitY())
                                  * Translation3d(-k.k4, 0, 0) * AngleAxisd(-q[5], Vector3d::UnitX()));
    const Eigen::Matrix4d m = chain.matrix();
    Eigen::Matrix4d raw = Eigen::Matrix4d::Identity();
    raw.block<3, 1>(0, 0) = m.block<3, 1>(0, 2);
    raw.block<3, 1>(0, 1) = m.block<3, 1>(0, 1);
    raw.block<3, 1>(0, 2) = -m.block<3, 1>(0, 0);
    raw.topRightCorner<3, 1>() = m.topRightCorner<3, 1>();
    return raw;
}

} // namespace orvo::test
