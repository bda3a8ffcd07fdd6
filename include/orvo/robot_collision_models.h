#pragma once

#include <Eigen/Geometry>
#include <QString>

#include <orvo_collision_model_manager/collision_geometry.h>
#include <orvo_util/pose.h>

#include <orvo/orvo_export.h>

namespace orvo {

/// The name of a geometry kind: "robotLink", "robotGripperTool", "pickedObj", "environmentObject",
/// "pointCloud", "placedObj", "detectedObj"; empty for any other value.
ORVO_EXPORT QString geometryTypeName(collision::GeometryType type);

/// The name of collision object @p index of kind @p type: geometryTypeName + "-" + index.
ORVO_EXPORT QString collisionObjectName(collision::GeometryType type, int index);

/// The name of robot link @p index: "robotLink-<index>".
ORVO_EXPORT QString robotLinkName(int index);

/// The name of piece @p number of the object @p name: name + "-" + number.
ORVO_EXPORT QString collisionPieceName(const QString& name, int number);

/// The descriptor of piece @p pieceNumber of robot link @p index: name "robotLink-<index>-<piece>" (the
/// link name alone for a negative piece number), kind RobotLink, parent "robotLink-<index>", that index.
ORVO_EXPORT collision::CollisionDescriptor robotLinkEntryDescriptor(int index, int pieceNumber);

/// The homogeneous transform of @p pose in single precision.
ORVO_EXPORT Eigen::Affine3f poseToAffine3f(const Pose& pose);

} // namespace orvo
