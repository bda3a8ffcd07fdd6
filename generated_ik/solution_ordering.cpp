#include "solution_ordering.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <orvo/tolerances.h>

namespace orvo {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
// Beyond this many turns the value is first brought near the range in one step, so a large value
// costs no long loop; below it the turns are taken one at a time, as the rounding of the results
// expects.
constexpr double kStepwiseTurnLimit = 64.0 * kTwoPi;

double wrapAngle(double v)
{
    if (!std::isfinite(v) || std::abs(v) > kMaxTurnableValue)
        return v;
    if (std::abs(v) > kStepwiseTurnLimit)
        v -= kTwoPi * std::trunc(v / kTwoPi);
    if (v > kPi) {
        while (v > kPi)
            v -= kTwoPi;
    } else if (v < -kPi) {
        while (v < -kPi)
            v += kTwoPi;
    }
    return v;
}

double wrappedDifference(double a, double b)
{
    const double d = std::abs(a - b);
    return std::abs(std::min(d, kTwoPi - d));
}

bool isFinite(const YaikSolution& s)
{
    return std::all_of(s.begin(), s.end(), [](double v) { return std::isfinite(v); });
}

using ClusterKey = std::array<int, 6>;

// Per joint, the values sorted and split where neighbours differ by more than the joint's
// tolerance; the first and last clusters are one when they meet across ±π.
std::vector<ClusterKey> clusterKeys(const std::vector<YaikSolution>& solutions, size_t count, double tolerance)
{
    std::vector<ClusterKey> keys(count);
    std::vector<std::pair<double, size_t>> column(count);
    for (size_t joint = 0; joint < 6; ++joint) {
        const double t = joint < 3 ? tolerance : 8.0 * tolerance;
        for (size_t i = 0; i < count; ++i)
            column[i] = {solutions[i][joint], i};
        std::sort(column.begin(), column.end());
        int cluster = 0;
        for (size_t k = 0; k < count; ++k) {
            if (k > 0 && column[k].first - column[k - 1].first > t)
                ++cluster;
            keys[column[k].second][joint] = cluster;
        }
        if (cluster > 0 && wrappedDifference(column.front().first, column.back().first) <= t) {
            for (size_t k = count; k-- > 0 && keys[column[k].second][joint] == cluster;)
                keys[column[k].second][joint] = 0;
        }
    }
    return keys;
}

} // namespace

void wrapSolutionAngles(std::vector<YaikSolution>& solutions)
{
    for (YaikSolution& s : solutions)
        for (double& v : s)
            v = wrapAngle(v);
}

bool solutionsEqual(const YaikSolution& a, const YaikSolution& b, double tolerance)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (!(std::abs(a[i] - b[i]) <= tolerance))
            return false;
    return true;
}

bool solutionsEqualWrapped(const YaikSolution& a, const YaikSolution& b, double tolerance)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (!(wrappedDifference(a[i], b[i]) <= tolerance))
            return false;
    return true;
}

void removeDuplicateSolutions(std::vector<YaikSolution>& solutions, double tolerance)
{
    if (solutions.size() < 2)
        return;
    size_t kept = 1;
    for (size_t i = 1; i < solutions.size(); ++i) {
        bool duplicate = false;
        for (size_t k = 0; k < kept && !duplicate; ++k)
            duplicate = solutionsEqual(solutions[i], solutions[k], tolerance);
        if (!duplicate)
            solutions[kept++] = solutions[i];
    }
    solutions.resize(kept);
}

void sortAndDeduplicateSolutions(std::vector<YaikSolution>& solutions, double tolerance, const SameConfiguration& same)
{
    wrapSolutionAngles(solutions);
    if (solutions.size() < 2)
        return;
    const auto finiteEnd = std::stable_partition(solutions.begin(), solutions.end(), isFinite);
    const auto count = static_cast<size_t>(finiteEnd - solutions.begin());
    const std::vector<ClusterKey> keys = clusterKeys(solutions, count, tolerance);

    // The input position breaks ties, so the order is strict and the earliest solution of a
    // group of equal configurations comes first.
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return std::tie(keys[a], a) < std::tie(keys[b], b); });

    std::vector<YaikSolution> result;
    result.reserve(solutions.size());
    size_t groupStart = 0;
    for (size_t k = 0; k < count; ++k) {
        const size_t i = order[k];
        if (k > 0 && keys[i] != keys[order[k - 1]])
            groupStart = result.size();
        bool duplicate = false;
        for (size_t m = groupStart; m < result.size() && !duplicate; ++m)
            duplicate = solutionsEqualWrapped(solutions[i], result[m], tolerance) && (!same || same(solutions[i], result[m]));
        if (!duplicate)
            result.push_back(solutions[i]);
    }
    result.insert(result.end(), finiteEnd, solutions.end());
    solutions = std::move(result);
}

} // namespace orvo
