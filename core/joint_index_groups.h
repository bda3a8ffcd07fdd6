#pragma once

#include <cstdint>
#include <vector>

namespace orvo::joint_index_groups {

// The joints whose ranges depend on other joints, per coupling kind. Built at load and never
// changed, so references to them outlive every model.
extern const std::vector<uint32_t> kJ2J3;    ///< {1, 2}
extern const std::vector<uint32_t> kJ2J3J4;  ///< {1, 2, 3}
extern const std::vector<uint32_t> kJ2J3J5;  ///< {1, 2, 4}
extern const std::vector<uint32_t> kNone;    ///< {}

} // namespace orvo::joint_index_groups
