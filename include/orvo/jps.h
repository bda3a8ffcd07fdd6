#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include <QJsonArray>

#include <orvo/orvo_export.h>

namespace orvo {

/// Joint positions: at most kMaxCount values (radians for revolute joints, metres for prismatic
/// ones) in joint order, J1 first. Count 0 is the empty vector; an IK operation returns it when
/// there is no solution. Slots from the count on are zero after every constructor.
class ORVO_EXPORT Jps
{
public:
    static constexpr uint8_t kMaxCount = 7;

    /// Count 0.
    Jps() = default;
    /// Count @p n, all values 0.0. Throws std::length_error "resize<n>" for n > 7.
    explicit Jps(uint8_t n);
    /// The first @p n values set to @p value. Throws std::length_error "resize<n>" for n > 7.
    Jps(uint8_t n, double value);
    /// The elements of @p array as doubles (a non-number reads as 0.0); count 0 for more than 7 elements.
    explicit Jps(const QJsonArray& array);
    /// The values in order. Throws std::length_error "Jps<number of values>" for more than 7.
    Jps(std::initializer_list<double> values);
    /// The values of [first, last); the same rule as the initializer-list constructor.
    Jps(const double* first, const double* last);
    /// The values in order; the same rule as the initializer-list constructor.
    explicit Jps(const std::vector<double>& values);

    uint8_t count() const { return m_count; }
    bool empty() const { return m_count == 0; }

    /// Slot @p i (0 to 6); reading or writing slots from the count on is allowed and meaningless.
    double& operator[](size_t i) { return m_values[i]; }
    double operator[](size_t i) const { return m_values[i]; }
    double* data() { return m_values.data(); }
    const double* data() const { return m_values.data(); }
    const double* begin() const { return m_values.data(); }
    const double* end() const { return m_values.data() + m_count; }
    double* begin() { return m_values.data(); }
    double* end() { return m_values.data() + m_count; }

    /// Sets the count to @p n; slots from the old count up to n become @p value, shrinking keeps the
    /// slots. Throws std::length_error "resize<n>" for n > 7 and leaves the vector unchanged.
    void resize(uint8_t n, double value = 0.0);
    /// Appends @p value. Throws std::out_of_range "push_back" when the vector is full.
    void push_back(double value);

    /// Reads the JSON form; false, leaving the vector unchanged, for more than 7 elements.
    bool setFromJson(const QJsonArray& array);
    /// JSON form: the count values as an array of numbers.
    QJsonArray toJson() const;
    /// The values in fixed notation with six decimals ("%f" in the C locale), joined by ", ".
    std::string toString() const;

    /// Euclidean distance over this vector's count; @p other holds at least as many values.
    double distance(const Jps& other) const;
    /// Same count and every value within @p precision (two empty vectors are equal).
    bool isApprox(const Jps& other, double precision) const;

    /// Same count and the same values.
    bool operator==(const Jps& other) const;
    bool operator!=(const Jps& other) const { return !(*this == other); }

private:
    std::array<double, kMaxCount> m_values{};
    uint8_t m_count = 0;
};

/// Value-wise sum with the count of @p a; @p b holds at least a.count() values.
ORVO_EXPORT Jps operator+(const Jps& a, const Jps& b);
/// Every value divided by @p s.
ORVO_EXPORT Jps operator/(const Jps& v, double s);

/// |a - b| <= precision.
inline bool isApprox(double a, double b, double precision)
{
    return std::abs(a - b) <= precision;
}

} // namespace orvo
