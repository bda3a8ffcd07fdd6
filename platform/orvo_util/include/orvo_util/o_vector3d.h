#pragma once

#include <Eigen/Core>
#include <QJsonArray>

namespace orvo {

/// A 3-D vector of doubles (metres for positions).
class OVector3d
{
public:
    /// The zero vector.
    OVector3d() = default;
    /// All three components set to @p value.
    explicit OVector3d(double value) : m_x(value), m_y(value), m_z(value) {}
    OVector3d(double x, double y, double z) : m_x(x), m_y(y), m_z(z) {}
    OVector3d(const Eigen::Vector3d& v) : m_x(v.x()), m_y(v.y()), m_z(v.z()) {}

    double x() const { return m_x; }
    double y() const { return m_y; }
    double z() const { return m_z; }
    void setX(double x) { m_x = x; }
    void setY(double y) { m_y = y; }
    void setZ(double z) { m_z = z; }

    /// Component 0, 1 or 2; other indices are the caller's fault.
    double& operator[](int i) { return i == 0 ? m_x : (i == 1 ? m_y : m_z); }
    double operator[](int i) const { return i == 0 ? m_x : (i == 1 ? m_y : m_z); }

    OVector3d& operator+=(const OVector3d& other)
    {
        m_x += other.m_x;
        m_y += other.m_y;
        m_z += other.m_z;
        return *this;
    }
    bool operator==(const OVector3d& other) const;
    bool operator!=(const OVector3d& other) const { return !(*this == other); }

    /// Euclidean norm.
    double norm() const;
    double length() const { return norm(); }
    double squaredNorm() const { return m_x * m_x + m_y * m_y + m_z * m_z; }
    double lengthSquared() const { return squaredNorm(); }
    /// The unit vector in the same direction; the zero vector stays zero.
    OVector3d normalized() const;
    /// True when every component is finite.
    bool isValidSize() const;

    Eigen::Vector3d toEigen() const { return {m_x, m_y, m_z}; }

    static double dotProduct(const OVector3d& a, const OVector3d& b);
    static OVector3d crossProduct(const OVector3d& a, const OVector3d& b);

    /// JSON form [x, y, z].
    QJsonArray toJson() const;
    /// Reads the form of toJson(); false, leaving the vector unchanged, unless it is three numbers.
    bool setFromJson(const QJsonArray& array);

private:
    double m_x = 0.0;
    double m_y = 0.0;
    double m_z = 0.0;
};

} // namespace orvo
