#pragma once

#include <cmath>

#include <orvo/jps.h>

namespace orvo::test {

/// Equal counts and every pair of values within @p tolerance up to whole turns.
inline bool sameUpToWholeTurns(const Jps& a, const Jps& b, double tolerance)
{
    if (a.count() != b.count())
        return false;
    for (uint8_t i = 0; i < a.count(); ++i) {
        if (!(std::abs(std::remainder(a[i] - b[i], 2.0 * M_PI)) <= tolerance))
            return false;
    }
    return true;
}

} // namespace orvo::test
