#include "mesh_pieces.h"

#include <QFileInfo>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <fcl/geometry/bvh/BVH_model.h>
#include <fcl/math/bv/OBBRSS.h>

namespace orvo {

namespace {

using Model = fcl::BVHModel<fcl::OBBRSS<float>>;

// Appends the triangles of every mesh of @p node, with @p toRoot applied, to one piece; children are
// walked on their own so that each OBJ object or group (a child node of the root) gives its own piece.
// False as soon as a vertex is not finite: a text number beyond the float range ("1e40") or a binary
// NaN reads as such and would give bounding volumes that hold nothing or everything.
bool collectPieces(const aiScene& scene, const aiNode& node, const aiMatrix4x4& parentToRoot, float scale,
                   CollisionModelPieces& pieces)
{
    const aiMatrix4x4 toRoot = parentToRoot * node.mTransformation;
    std::vector<fcl::Vector3<float>> vertices;
    std::vector<fcl::Triangle> triangles;
    for (unsigned m = 0; m < node.mNumMeshes; ++m) {
        const aiMesh& mesh = *scene.mMeshes[node.mMeshes[m]];
        const size_t base = vertices.size();
        for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
            const aiVector3D p = toRoot * mesh.mVertices[v];
            vertices.emplace_back(p.x * scale, p.y * scale, p.z * scale);
            if (!vertices.back().allFinite())
                return false;
        }
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            const aiFace& face = mesh.mFaces[f];
            // Triangulation leaves points and lines as faces of one or two indices: they bound nothing.
            if (face.mNumIndices == 3)
                triangles.emplace_back(base + face.mIndices[0], base + face.mIndices[1], base + face.mIndices[2]);
        }
    }
    if (!triangles.empty()) {
        auto model = std::make_shared<Model>();
        model->beginModel(static_cast<int>(triangles.size()), static_cast<int>(vertices.size()));
        model->addSubModel(vertices, triangles);
        model->endModel();
        model->computeLocalAABB();
        pieces.push_back(std::move(model));
    }
    for (unsigned c = 0; c < node.mNumChildren; ++c) {
        if (!collectPieces(scene, *node.mChildren[c], toRoot, scale, pieces))
            return false;
    }
    return true;
}

} // namespace

CollisionModelPieces readMeshPieces(const QByteArray& bytes, const QString& path, double scale, QString& error)
{
    Assimp::Importer importer;
    // Only the geometry matters: no normals, materials or animations are read or built.
    importer.SetPropertyInteger(AI_CONFIG_PP_RVC_FLAGS, aiComponent_NORMALS | aiComponent_TEXCOORDS
                                                            | aiComponent_COLORS | aiComponent_MATERIALS);
    const QByteArray hint = QFileInfo(path).suffix().toLower().toLatin1();
    const aiScene* scene = importer.ReadFileFromMemory(bytes.constData(), static_cast<size_t>(bytes.size()),
                                                       aiProcess_Triangulate | aiProcess_RemoveComponent,
                                                       hint.constData());
    if (!scene || !scene->mRootNode || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE)) {
        error = QStringLiteral("Cannot read mesh %1: %2").arg(path, QString::fromUtf8(importer.GetErrorString()));
        return {};
    }
    CollisionModelPieces pieces;
    if (!collectPieces(*scene, *scene->mRootNode, aiMatrix4x4(), static_cast<float>(scale), pieces)) {
        error = QStringLiteral("Mesh %1 holds a vertex that is not finite.").arg(path);
        return {};
    }
    if (pieces.empty())
        error = QStringLiteral("Mesh %1 holds no triangle.").arg(path);
    return pieces;
}

} // namespace orvo
