#pragma once

#include <vector>

#include <orvo_util/o_vector3d.h>
#include <orvo_util/pose.h>

#include <orvo/orvo_export.h>

namespace orvo {

/// Fits the TCP position of a tool in the flange frame from flange poses at which the tool tip touched
/// one fixed point: the least-squares solution t of R0·t + p0 = Ri·t + pi over the pose pairs (0, i).
/// The minimum-norm solution is returned when the rotations do not determine t (all poses share one
/// orientation: t is then zero). @p error receives the residual norm divided by the number of pairs,
/// in metres. With fewer than three poses: the zero vector and @p error untouched; with a non-finite
/// pose: the zero vector and an infinite @p error.
ORVO_EXPORT OVector3d calcTcpFromFlangePoses(const std::vector<Pose>& flangePoses, double& error);

} // namespace orvo
