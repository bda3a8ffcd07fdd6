/*
 * Converts rigid transforms to and from Eigen and JSON, inverts them and compares them. The Eigen
 * and JSON routes bring the orientation to unit length, because inversion uses the conjugate,
 * which is the inverse only then. The JSON constructor ignores the setter's result and relies on
 * it leaving the default identity untouched on failure.
 */
#include <orvo_util/pose.h>

#include <cmath>

namespace orvo {

Pose::Pose(const QJsonArray& array)
{
    setFromJson(array);
}

Pose::Pose(const Eigen::Isometry3d& transform)
    : m_position(Eigen::Vector3d(transform.translation()))
    , m_orientation(Eigen::Quaterniond(transform.rotation()).normalized())
{
}

Pose Pose::inverse() const
{
    const OQuaternion inv = m_orientation.inverse();
    // Solving y = R·x + p for x gives the offset -R⁻¹·p. For p = (1, 0, 0) and 90° about z, the
    // new position is (0, 1, 0).
    const OVector3d p = inv.rotatedVector(m_position);
    return Pose(OVector3d(-p.x(), -p.y(), -p.z()), inv);
}

bool Pose::isApprox(const Pose& other, double precision) const
{
    for (int i = 0; i < 3; ++i) {
        // The negated form also rejects a NaN difference, which a plain > would let through.
        if (!(std::abs(m_position[i] - other.m_position[i]) <= precision))
            return false;
    }
    return (m_orientation.inverse() * other.m_orientation).isApproxIdentity(precision);
}

bool Pose::operator==(const Pose& other) const
{
    return m_position == other.m_position && m_orientation == other.m_orientation;
}

Eigen::Isometry3d Pose::toAffineEigen() const
{
    Eigen::Isometry3d t = Eigen::Isometry3d::Identity();
    t.linear() = m_orientation.toRotationMatrix();
    t.translation() = m_position.toEigen();
    return t;
}

Eigen::Vector3d Pose::yAxis() const
{
    return getRotationMatrix().col(1);
}

QJsonArray Pose::toJson() const
{
    return QJsonArray{m_position.x(), m_position.y(), m_position.z(),
                      m_orientation.w(), m_orientation.x(), m_orientation.y(), m_orientation.z()};
}

bool Pose::setFromJson(const QJsonArray& array, QString* error)
{
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (array.size() != 7)
        return fail(QStringLiteral("A pose needs 7 numbers, got %1 values.").arg(array.size()));
    double v[7];
    for (int i = 0; i < 7; ++i) {
        if (!array[i].isDouble() || !std::isfinite(array[i].toDouble()))
            return fail(QStringLiteral("Value %1 of a pose is not a finite number.").arg(i));
        v[i] = array[i].toDouble();
    }
    const double n = std::sqrt(v[3] * v[3] + v[4] * v[4] + v[5] * v[5] + v[6] * v[6]);
    // Finite values can still overflow when squared, as 1e200 does, so the norm needs its own
    // check.
    if (!(n > 0.0) || !std::isfinite(n))
        return fail(QStringLiteral("The orientation of a pose is not a rotation."));
    m_position = OVector3d(v[0], v[1], v[2]);
    m_orientation = OQuaternion(v[3] / n, v[4] / n, v[5] / n, v[6] / n);
    return true;
}

} // namespace orvo
