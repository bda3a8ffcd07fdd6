#pragma once

#include <QByteArray>
#include <QString>

#include "orvo_collision_model_manager/collision_model_cache.h"

namespace orvo {

/// The collision pieces of the mesh file bytes @p bytes, whose format is named by the suffix of
/// @p path ("stl", "obj"): one BVHModel<OBBRSS<float>> per node of the mesh library's scene that holds
/// triangles (an OBJ object or group, an STL solid), vertices in the scene's root frame times @p scale.
/// Nothing and a text in @p error when the bytes are no readable mesh, hold no triangle or a vertex that
/// is not finite.
CollisionModelPieces readMeshPieces(const QByteArray& bytes, const QString& path, double scale, QString& error);

} // namespace orvo
