#pragma once

// The joint-to-coordinate map is part of the exported manipulator; this header keeps the internal path.
#include <orvo/jps_to_q.h>
