#pragma once

#include <cstdint>

namespace orvo {

/// How the joint values of a parallel linkage relate to the model's own joint angles. s_i is -1 when
/// axis flag i is set, +1 otherwise; J1 is index 0.
enum class CoupledType : uint8_t {
    NoCoupling = 0,   ///< joint values are the model's angles
    J3Absolute = 1,   ///< model J3 = J3 - s1·s2·J2
    J4Absolute = 2,   ///< model J4 = J4 - s3·(s2·J3 + s1·J2) (robots without six joints)
    J5Absolute = 3,   ///< model J5 = J5 - s4·(s2·J3 + s1·J2) (six-joint robots)
    J3J4Absolute = 4, ///< J3Absolute and J4Absolute together
    J3Relative = 5,   ///< J3 is the model's angle; a linkage couples J2 and J3
    J4Relative = 6,   ///< J4 is the model's angle; a linkage couples J2, J3 and J4
    J5Relative = 7,   ///< J5 is the model's angle; a linkage couples J2, J3 and J5
};

} // namespace orvo
