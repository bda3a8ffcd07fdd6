#pragma once

#include <functional>
#include <vector>

#include "chain_frame.h"

namespace orvo {

/// De-duplication tolerance of the verified IK: 0.05 degree in radians.
constexpr double kSolutionDeduplicationTolerance = 0.0008726646259971648;

/// Whether two solutions within the de-duplication tolerance of each other are one configuration.
using SameConfiguration = std::function<bool(const YaikSolution&, const YaikSolution&)>;

/// Moves every value of every solution by whole turns of 2π into [−π, π]; ±π stay as they are.
/// Values that are not finite or above kMaxTurnableValue in magnitude are left unchanged.
void wrapSolutionAngles(std::vector<YaikSolution>& solutions);

/// Whether every joint of @p a and @p b differs by at most @p tolerance (plain difference).
bool solutionsEqual(const YaikSolution& a, const YaikSolution& b, double tolerance);
/// Whether every joint of @p a and @p b is within @p tolerance in wrapped distance min(d, 2π − d).
bool solutionsEqualWrapped(const YaikSolution& a, const YaikSolution& b, double tolerance);

/// Keeps the first of each group of solutions equal by solutionsEqual, in input order.
void removeDuplicateSolutions(std::vector<YaikSolution>& solutions, double tolerance);

/// Wraps the solutions, orders them lexicographically joint by joint, treating values within the
/// tolerance (wrapped; @p tolerance for joints 1 to 3, eight times it for joints 4 to 6) as one,
/// and keeps one of each group equal by solutionsEqualWrapped: the earliest in input order.
/// The order is a strict weak ordering on per-joint clusters (values joined when neighbours are
/// within the joint's tolerance, the clusters at −π and π joined across the wrap), so equal
/// configurations stay together whatever the input order. Solutions with a non-finite value are
/// neither sorted nor merged; they follow the others in input order. When @p same is given, two
/// near-equal solutions are merged only where it also holds.
void sortAndDeduplicateSolutions(std::vector<YaikSolution>& solutions, double tolerance,
                                 const SameConfiguration& same = {});

} // namespace orvo
