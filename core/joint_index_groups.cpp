/*
 * Defines the shared index lists, counting joints from zero, so J2 is 1.
 */
#include "joint_index_groups.h"

namespace orvo::joint_index_groups {

const std::vector<uint32_t> kJ2J3{1, 2};
const std::vector<uint32_t> kJ2J3J4{1, 2, 3};
const std::vector<uint32_t> kJ2J3J5{1, 2, 4};
const std::vector<uint32_t> kNone{};

} // namespace orvo::joint_index_groups
