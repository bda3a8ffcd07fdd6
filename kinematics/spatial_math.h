#pragma once

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <orvo/kinematics_cache.h>

namespace orvo::kinematics::internal {

// Rigid-motion algebra of twists [angular; linear] (Featherstone, Rigid Body Dynamics Algorithms, ch. 2).

/// [p]x, the matrix of the cross product with @p p.
inline Eigen::Matrix3d crossMatrix(const Eigen::Vector3d& p)
{
    Eigen::Matrix3d m;
    m << 0.0, -p.z(), p.y(), p.z(), 0.0, -p.x(), -p.y(), p.x(), 0.0;
    return m;
}

/// The twist @p s re-expressed through @p t (rotation R, translation p): [R w; R v + p x R w].
inline Twist transformTwist(const Isometry& t, const Twist& s)
{
    Twist out;
    out.head<3>() = t.linear() * s.head<3>();
    out.tail<3>() = t.linear() * s.tail<3>() + t.translation().cross(out.head<3>());
    return out;
}

/// The motion cross product a x b = [wa x wb; wa x vb + va x wb].
inline Twist crossMotion(const Twist& a, const Twist& b)
{
    Twist out;
    out.head<3>() = a.head<3>().cross(b.head<3>());
    out.tail<3>() = a.head<3>().cross(b.tail<3>()) + a.tail<3>().cross(b.head<3>());
    return out;
}

/// The 6 x 6 matrix of transformTwist(t, ·): [[R, 0], [[p]x R, R]].
inline Eigen::Matrix<double, 6, 6> twistTransformMatrix(const Isometry& t)
{
    Eigen::Matrix<double, 6, 6> m = Eigen::Matrix<double, 6, 6>::Zero();
    m.topLeftCorner<3, 3>() = t.linear();
    m.bottomRightCorner<3, 3>() = t.linear();
    m.bottomLeftCorner<3, 3>() = crossMatrix(t.translation()) * t.linear();
    return m;
}

/// dq/dt = M(q)·omega for a quaternion (w, x, y, z) and the angular velocity in its reference frame.
inline Eigen::Matrix<double, 4, 3> quaternionRateMatrix(const Eigen::Vector4d& q)
{
    const double w = q[0], x = q[1], y = q[2], z = q[3];
    Eigen::Matrix<double, 4, 3> m;
    m << -x, -y, -z, w, z, -y, -z, w, x, y, -x, w;
    return 0.5 * m;
}

} // namespace orvo::kinematics::internal
