#pragma once

#include <functional>

#include <orvo/jps.h>

namespace orvo {

/// Sum over @p b's count of |a[i] − b[i]|; 0 when @p b is empty. @p a holds at least as many values.
double jpsL1Distance(const Jps& a, const Jps& b);

/// The joint distance by which solutions are chosen and ordered: jpsL1Distance, set at load and never
/// reassigned.
extern const std::function<double(const Jps&, const Jps&)> jpsDistanceFunction;

} // namespace orvo
