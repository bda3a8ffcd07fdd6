#pragma once

#include <array>
#include <cmath>

#include <Eigen/Geometry>

#include "generated_ik/raw/rokae_sr_graph.h"

namespace orvo::test {

/// Link constants of an SR3-like arm (tan phi = 5/29 as the geometry assumes).
inline RokaeSrLinks rokaeSr3SampleLinks()
{
    return {std::hypot(0.29, 0.05), 0.045, 0.285, 0.118, 0.102};
}

/// Link constants of an SR4-like arm (tan phi = 1/8).
inline RokaeSrLinks rokaeSr4SampleLinks()
{
    return {std::hypot(0.4, 0.05), 0.06, 0.38, 0.131, 0.113};
}

/// The raw kinematics the Rokae SR graph inverts, written as its chain of elementary motions
/// (q23 = q2 + q3): R = Rz(q1) Ry(q23) Rz(-q4) Ry(-q5) Rz(q6), and the wrist point reached through
/// the arm links, the flange c4 further along the last z axis.
inline Eigen::Matrix4d calcRokaeSrRawFk(const RokaeSrLinks& k, const std::array<double, 6>& q)
{
    using Eigen::AngleAxisd;
    using Eigen::Vector3d;
    const Eigen::Matrix3d rz1 = AngleAxisd(q[0], Vector3d::UnitZ()).toRotationMatrix();
    const Eigen::Matrix3d ry2 = AngleAxisd(q[1], Vector3d::UnitY()).toRotationMatrix();
    const Eigen::Matrix3d ry23 = AngleAxisd(q[1] + q[2], Vector3d::UnitY()).toRotationMatrix();
    const Eigen::Matrix3d rz4 = AngleAxisd(-q[3], Vector3d::UnitZ()).toRotationMatrix();
    const Eigen::Matrix3d r = rz1 * ry23 * rz4 * AngleAxisd(-q[4], Vector3d::UnitY()).toRotationMatrix()
                              * AngleAxisd(q[5], Vector3d::UnitZ()).toRotationMatrix();
    const Vector3d p = rz1 * (ry2 * Vector3d(k.c2E, 0, 0) + ry23 * Vector3d(k.a2, 0, -k.c3)
                              + ry23 * rz4 * Vector3d(0, -k.yW, 0))
                       + k.c4 * r.col(2);
    Eigen::Matrix4d t = Eigen::Matrix4d::Identity();
    t.topLeftCorner<3, 3>() = r;
    t.topRightCorner<3, 1>() = p;
    return t;
}

} // namespace orvo::test
