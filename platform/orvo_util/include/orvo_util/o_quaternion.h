#pragma once

#include <Eigen/Geometry>

#include "o_vector3d.h"

namespace orvo {

/// A unit quaternion standing for a rotation.
class OQuaternion
{
public:
    /// The identity rotation.
    OQuaternion() = default;
    OQuaternion(double w, double x, double y, double z) : m_w(w), m_x(x), m_y(y), m_z(z) {}
    OQuaternion(const Eigen::Quaterniond& q) : m_w(q.w()), m_x(q.x()), m_y(q.y()), m_z(q.z()) {}

    double w() const { return m_w; }
    double x() const { return m_x; }
    double y() const { return m_y; }
    double z() const { return m_z; }

    /// Rotation Rz(yaw)·Ry(pitch)·Rx(roll), the convention of KDL's Rotation::RPY.
    static OQuaternion fromRpy(double roll, double pitch, double yaw);
    static OQuaternion fromRpy(const OVector3d& rpy) { return fromRpy(rpy.x(), rpy.y(), rpy.z()); }
    /// Roll, pitch and yaw of fromRpy(); pitch lies in [-π/2, π/2].
    OVector3d toRpy() const;
    /// Right-handed rotation by @p angle (radians) about the unit vector @p axis.
    static OQuaternion fromAngleAxis(double angle, const OVector3d& axis);
    /// Rotations about the axes @p i, @p j, @p k (0, 1, 2 = x, y, z) by angles[0], angles[1], angles[2].
    /// Intrinsic: R_i·R_j·R_k; extrinsic: R_k·R_j·R_i.
    static OQuaternion fromEulerAngles(const OVector3d& angles, int i, int j, int k, bool intrinsic);

    OVector3d rotatedVector(const OVector3d& v) const;
    /// The inverse rotation (the conjugate of a unit quaternion).
    OQuaternion inverse() const { return {m_w, -m_x, -m_y, -m_z}; }
    Eigen::Matrix3d toRotationMatrix() const;
    Eigen::Quaterniond toEigen() const { return {m_w, m_x, m_y, m_z}; }
    /// True when the rotation angle is at most @p precision (radians).
    bool isApproxIdentity(double precision) const;

    /// The product this·other: applies @p other first, then this.
    OQuaternion operator*(const OQuaternion& other) const;
    bool operator==(const OQuaternion& other) const;
    bool operator!=(const OQuaternion& other) const { return !(*this == other); }

    /// Four-component dot product.
    static double dotProduct(const OQuaternion& a, const OQuaternion& b);

private:
    double m_w = 1.0;
    double m_x = 0.0;
    double m_y = 0.0;
    double m_z = 0.0;
};

// The two hot operations are inline: every forward kinematics composes poses through them.

inline OVector3d OQuaternion::rotatedVector(const OVector3d& v) const
{
    // v' = v + 2w(u × v) + 2u × (u × v) with u the vector part: 15 multiplications, no matrix.
    const double tx = 2.0 * (m_y * v.z() - m_z * v.y());
    const double ty = 2.0 * (m_z * v.x() - m_x * v.z());
    const double tz = 2.0 * (m_x * v.y() - m_y * v.x());
    return {v.x() + m_w * tx + (m_y * tz - m_z * ty),
            v.y() + m_w * ty + (m_z * tx - m_x * tz),
            v.z() + m_w * tz + (m_x * ty - m_y * tx)};
}

inline OQuaternion OQuaternion::operator*(const OQuaternion& o) const
{
    return {m_w * o.m_w - m_x * o.m_x - m_y * o.m_y - m_z * o.m_z,
            m_w * o.m_x + m_x * o.m_w + m_y * o.m_z - m_z * o.m_y,
            m_w * o.m_y - m_x * o.m_z + m_y * o.m_w + m_z * o.m_x,
            m_w * o.m_z + m_x * o.m_y - m_y * o.m_x + m_z * o.m_w};
}

} // namespace orvo
