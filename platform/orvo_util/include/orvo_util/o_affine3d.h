#pragma once

#include <Eigen/Geometry>
#include <QJsonObject>

namespace orvo {

/// A 3-D affine transform.
class OAffine3d
{
public:
    /// The identity.
    OAffine3d() : m_transform(Eigen::Affine3d::Identity()) {}
    explicit OAffine3d(const Eigen::Affine3d& transform) : m_transform(transform) {}

    const Eigen::Affine3d& toEigen() const { return m_transform; }

    /// JSON form {"matrix": [12 numbers]}: the upper three rows of the 4x4 matrix, row by row.
    QJsonObject toJson() const;
    /// Reads the form of toJson(); false, leaving the transform unchanged, for any other form.
    bool setFromJson(const QJsonObject& object);

private:
    Eigen::Affine3d m_transform;
};

} // namespace orvo
