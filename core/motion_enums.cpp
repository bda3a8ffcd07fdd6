#include <orvo/motion_enums.h>

namespace orvo {

namespace {
// Registered at load so the host can convert the enumeration by name before it uses the type.
[[maybe_unused]] const int kMotionEnumsTypeId = qRegisterMetaType<MotionEnums>("orvo::MotionEnums");
} // namespace

} // namespace orvo
