#include "yaik_base.h"

namespace orvo {

YaikBase::~YaikBase() = default;

} // namespace orvo
