#pragma once

#include <cmath>
#include <limits>

namespace orvo {

/// An interval of doubles. Nothing orders or tests the bounds; lower > upper is an empty interval.
struct RangeF
{
    RangeF(double lower, double upper) : lower(lower), upper(upper) {}

    /// (lowest double, highest double): the range of a joint that nothing limits.
    static RangeF unbounded() { return {std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max()}; }

    /// The common part of both intervals; a NaN bound takes the other interval's bound.
    RangeF intersect(const RangeF& other) const
    {
        // fmax and fmin return the other operand when one is NaN.
        return {std::fmax(lower, other.lower), std::fmin(upper, other.upper)};
    }
    /// The interval of -x for x in this interval.
    RangeF negated() const { return {-upper, -lower}; }

    bool operator==(const RangeF& other) const { return lower == other.lower && upper == other.upper; }
    bool operator!=(const RangeF& other) const { return !(*this == other); }

    double lower; ///< lower bound
    double upper; ///< upper bound
};

} // namespace orvo
