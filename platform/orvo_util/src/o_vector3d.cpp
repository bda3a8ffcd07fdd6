/*
 * Compares, measures, multiplies and serialises plain three-component vectors, without any shared
 * state.
 */
#include <orvo_util/o_vector3d.h>

#include <cmath>

namespace orvo {

bool OVector3d::operator==(const OVector3d& other) const
{
    // Exact comparison without tolerance; a vector holding a NaN is unequal even to itself.
    return m_x == other.m_x && m_y == other.m_y && m_z == other.m_z;
}

double OVector3d::norm() const
{
    return std::sqrt(squaredNorm());
}

OVector3d OVector3d::normalized() const
{
    const double n = norm();
    // Dividing by a zero length would turn the components into NaN.
    if (n == 0.0)
        return *this;
    return {m_x / n, m_y / n, m_z / n};
}

bool OVector3d::isValidSize() const
{
    return std::isfinite(m_x) && std::isfinite(m_y) && std::isfinite(m_z);
}

double OVector3d::dotProduct(const OVector3d& a, const OVector3d& b)
{
    return a.m_x * b.m_x + a.m_y * b.m_y + a.m_z * b.m_z;
}

OVector3d OVector3d::crossProduct(const OVector3d& a, const OVector3d& b)
{
    return {a.m_y * b.m_z - a.m_z * b.m_y, a.m_z * b.m_x - a.m_x * b.m_z, a.m_x * b.m_y - a.m_y * b.m_x};
}

QJsonArray OVector3d::toJson() const
{
    return QJsonArray{m_x, m_y, m_z};
}

bool OVector3d::setFromJson(const QJsonArray& array)
{
    if (array.size() != 3)
        return false;
    // All elements are checked before the first assignment, so an array such as [1, 2, "a"] leaves
    // the vector whole.
    for (const auto& value : array) {
        if (!value.isDouble())
            return false;
    }
    m_x = array[0].toDouble();
    m_y = array[1].toDouble();
    m_z = array[2].toDouble();
    return true;
}

} // namespace orvo
