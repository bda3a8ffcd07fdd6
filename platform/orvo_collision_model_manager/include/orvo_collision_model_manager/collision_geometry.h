#pragma once

#include <cstdint>
#include <memory>

#include <Eigen/Core>
#include <QString>

#include <fcl/geometry/collision_geometry.h>

namespace orvo::collision {

/// What a collision geometry belongs to; the numbers are those the host stores.
enum class GeometryType : uint8_t {
    None = 0,              ///< no kind
    RobotLink = 1,         ///< a link of the robot
    RobotGripperTool = 2,  ///< the tool on the flange
    PickedObj = 3,         ///< a work object held by the tool
    EnvironmentObject = 4, ///< a fixed object of the cell
    PointCloud = 5,        ///< a sensed point cloud
    PlacedObj = 6,         ///< a work object put down
    DetectedObj = 7,       ///< a work object found by a sensor
};

/// Names and place of a collision geometry in the host's scene.
struct CollisionDescriptor
{
    QString name;                           ///< unique name of the geometry
    GeometryType type = GeometryType::None; ///< what it belongs to
    QString parentName;                     ///< name of the object it is a piece of
    int32_t index = -1;                     ///< index of that object within its kind
};

/// One collision geometry: its descriptor, its transform (homogeneous, column-major) in the frame of the
/// object it belongs to, and the shared geometry itself.
template <typename T>
struct CollisionGeometry
{
    using Transform = Eigen::Matrix<T, 4, 4>;

    CollisionGeometry(CollisionDescriptor descriptor, const Transform& transform,
                      std::shared_ptr<const fcl::CollisionGeometry<T>> geometry)
        : descriptor(std::move(descriptor)), transform(transform), geometry(std::move(geometry))
    {
    }

    CollisionDescriptor descriptor;
    Transform transform = Transform::Identity();
    std::shared_ptr<const fcl::CollisionGeometry<T>> geometry;

    EIGEN_MAKE_ALIGNED_OPERATOR_NEW
};

} // namespace orvo::collision
