/*
 * Supplies the joint metric; differences of opposite sign add up, so (1, -2) against zeros gives
 * 3.
 */
#include "jps_distance.h"

#include <cmath>

namespace orvo {

double jpsL1Distance(const Jps& a, const Jps& b)
{
    double sum = 0.0;
    for (size_t i = 0; i < b.count(); ++i)
        sum += std::abs(a[i] - b[i]);
    return sum;
}

const std::function<double(const Jps&, const Jps&)> jpsDistanceFunction = jpsL1Distance;

} // namespace orvo
