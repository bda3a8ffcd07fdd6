#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include <fcl/geometry/collision_geometry.h>

#include "collision_geometry.h"
#include "lazy_file_reader.h"

namespace orvo {

/// The pieces of one collision model, shared with the process-wide cache.
using CollisionModelPieces = std::vector<std::shared_ptr<const fcl::CollisionGeometry<float>>>;

/// The collision model of the mesh file of @p reader, from the process-wide cache keyed by (kind, reader
/// path, scale), loading it once when it is not there: STL (ASCII or binary) and OBJ files, one piece per
/// object or group of an OBJ and per solid of an STL, each a BVHModel<OBBRSS<float>> with every vertex
/// multiplied by @p scale. Thread-safe; when several threads ask for one model that is not cached, one
/// loads it and the others wait for it. Nothing, with a text in @p error, when the file cannot be read,
/// the mesh library cannot read it, it holds no triangle or a vertex that is not finite; a failed load
/// is not cached.
CollisionModelPieces loadCollisionModelToCache(const LazyFileReader& reader, collision::GeometryType kind,
                                               double scale, QString& error);

/// Drops from the cache every model for whose kind and path @p isPurged returns true. Thread-safe;
/// @p isPurged is called under the cache's lock and must not call into the cache. Pieces that a caller
/// still holds stay alive.
void purgeCollisionModelCaches(const std::function<bool(collision::GeometryType, const QString&)>& isPurged);

/// The cached pieces of the model of @p kind loaded from @p path with @p scale; nothing when it is not
/// cached (or still loading). Thread-safe.
CollisionModelPieces findCachedCollisionModel(collision::GeometryType kind, const QString& path, double scale = 1.0);

/// The paths of the cached models of @p kind, sorted. Thread-safe.
QStringList cachedCollisionModelPaths(collision::GeometryType kind);

} // namespace orvo
