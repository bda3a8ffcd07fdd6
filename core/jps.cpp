/*
 * Implements a joint vector that keeps its values in fixed storage with a separate count of those
 * in use. The constructors go through resize(), the pointer-range copy or setFromJson(), which set
 * that count. Entries past the count are leftovers that comparison and text output ignore. Too
 * many values throw, except from JSON, where setFromJson() returns false.
 */
#include <orvo/jps.h>

#include <algorithm>
#include <cmath>
#include <charconv>
#include <stdexcept>

namespace orvo {

namespace {

[[noreturn]] void throwTooMany(const char* what, size_t n)
{
    throw std::length_error(what + std::to_string(n));
}

} // namespace

Jps::Jps(uint8_t n) : Jps(n, 0.0) {}

Jps::Jps(uint8_t n, double value)
{
    resize(n, value);
}

Jps::Jps(const QJsonArray& array)
{
    setFromJson(array);
}

Jps::Jps(std::initializer_list<double> values) : Jps(values.begin(), values.end()) {}

Jps::Jps(const std::vector<double>& values) : Jps(values.data(), values.data() + values.size()) {}

Jps::Jps(const double* first, const double* last)
{
    const auto n = static_cast<size_t>(last - first);
    // Tested before the cast to uint8_t, where 256 would wrap to 0.
    if (n > kMaxCount)
        throwTooMany("Jps", n);
    std::copy(first, last, m_values.begin());
    m_count = static_cast<uint8_t>(n);
}

void Jps::resize(uint8_t n, double value)
{
    if (n > kMaxCount)
        throwTooMany("resize", n);
    // Only growth writes: 4 to 6 fills entries 4 and 5, while shrinking just lowers the count.
    for (uint8_t i = m_count; i < n; ++i)
        m_values[i] = value;
    m_count = n;
}

void Jps::push_back(double value)
{
    if (m_count >= kMaxCount)
        throw std::out_of_range("push_back");
    m_values[m_count++] = value;
}

bool Jps::setFromJson(const QJsonArray& array)
{
    // Refused before any write, so the current values survive an oversized array.
    if (array.size() > kMaxCount)
        return false;
    m_values.fill(0.0);
    m_count = static_cast<uint8_t>(array.size());
    for (uint8_t i = 0; i < m_count; ++i)
        m_values[i] = array[i].toDouble(0.0);
    return true;
}

QJsonArray Jps::toJson() const
{
    QJsonArray array;
    for (double v : *this)
        array.append(v);
    return array;
}

std::string Jps::toString() const
{
    // The text of "%f" in the C locale, whatever the process locale: to_chars ignores locales.
    std::string text;
    for (uint8_t i = 0; i < m_count; ++i) {
        if (i > 0)
            text += ", ";
        // The largest double needs 309 digits, plus sign, point and six decimals: 317 characters,
        // so to_chars has room.
        char buffer[400];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, m_values[i], std::chars_format::fixed, 6);
        text.append(buffer, result.ptr);
    }
    return text;
}

double Jps::distance(const Jps& other) const
{
    double sum = 0.0;
    for (uint8_t i = 0; i < m_count; ++i) {
        const double d = m_values[i] - other.m_values[i];
        sum += d * d;
    }
    return std::sqrt(sum);
}

bool Jps::isApprox(const Jps& other, double precision) const
{
    if (m_count != other.m_count)
        return false;
    for (uint8_t i = 0; i < m_count; ++i) {
        // Negated so that a NaN difference fails; a difference equal to the precision passes.
        if (!(std::abs(m_values[i] - other.m_values[i]) <= precision))
            return false;
    }
    return true;
}

bool Jps::operator==(const Jps& other) const
{
    // Exact comparison, counts first so that std::equal walks equally long ranges; a NaN entry
    // makes even a vector and its copy unequal.
    return m_count == other.m_count && std::equal(begin(), end(), other.begin());
}

Jps operator+(const Jps& a, const Jps& b)
{
    Jps sum(a.count());
    for (uint8_t i = 0; i < a.count(); ++i)
        sum[i] = a[i] + b[i];
    return sum;
}

Jps operator/(const Jps& v, double s)
{
    Jps quotient(v.count());
    for (uint8_t i = 0; i < v.count(); ++i)
        quotient[i] = v[i] / s;
    return quotient;
}

} // namespace orvo
