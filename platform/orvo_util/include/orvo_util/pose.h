#pragma once

#include <Eigen/Geometry>
#include <QJsonArray>
#include <QString>

#include "o_quaternion.h"
#include "o_vector3d.h"

namespace orvo {

/// A rigid transform: a position in metres and an orientation.
class Pose
{
public:
    /// The identity.
    Pose() = default;
    explicit Pose(const OVector3d& position) : m_position(position) {}
    explicit Pose(const OQuaternion& orientation) : m_orientation(orientation) {}
    Pose(const OVector3d& position, const OQuaternion& orientation)
        : m_position(position), m_orientation(orientation) {}
    /// From the JSON form of toJson(); the identity when the array is not that form.
    explicit Pose(const QJsonArray& array);
    /// From an Eigen rigid transform (its linear part must be a rotation).
    explicit Pose(const Eigen::Isometry3d& transform);

    const OVector3d& position() const { return m_position; }
    const OQuaternion& orientation() const { return m_orientation; }
    void setPosition(const OVector3d& position) { m_position = position; }
    void setOrientation(const OQuaternion& orientation) { m_orientation = orientation; }

    /// Composes in place as frames: this, then @p rhs expressed in this.
    Pose& operator*=(const Pose& rhs);
    /// The inverse rigid transform.
    Pose inverse() const;
    /// True when the positions differ by at most @p precision in every component and the
    /// relative rotation angle is at most @p precision.
    bool isApprox(const Pose& other, double precision) const;
    bool operator==(const Pose& other) const;
    bool operator!=(const Pose& other) const { return !(*this == other); }

    Eigen::Matrix3d getRotationMatrix() const { return m_orientation.toRotationMatrix(); }
    Eigen::Isometry3d toAffineEigen() const;
    /// Second column of the rotation matrix.
    Eigen::Vector3d yAxis() const;

    /// JSON form [x, y, z, qw, qx, qy, qz].
    QJsonArray toJson() const;
    /// Reads the form of toJson(); false with a text in @p error (when given), leaving the pose unchanged,
    /// unless the array holds seven finite numbers with a non-zero quaternion (which is normalised).
    bool setFromJson(const QJsonArray& array, QString* error = nullptr);

private:
    OVector3d m_position;
    OQuaternion m_orientation;
};

inline Pose& Pose::operator*=(const Pose& rhs)
{
    m_position += m_orientation.rotatedVector(rhs.m_position);
    m_orientation = m_orientation * rhs.m_orientation;
    return *this;
}

} // namespace orvo
