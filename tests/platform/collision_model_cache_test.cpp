/*
 * Checks the collision model cache by loading small meshes through a LazyFileReader and looking at
 * the triangle models that come back. The cache outlives a test, so the fixture empties it
 * afterwards. Geometry type, path and scale together select a cached model, so one file can stand
 * behind several of them. Whether a model came from the cache is judged by comparing the pieces,
 * listing the cached paths or counting the reader's calls.
 */
#include <orvo_collision_model_manager/collision_model_cache.h>

#include <atomic>
#include <thread>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcl/geometry/bvh/BVH_model.h>
#include <fcl/math/bv/OBBRSS.h>

#include <gtest/gtest.h>

#include "support/test_meshes.h"

namespace orvo {
namespace {

using collision::GeometryType;
using Model = fcl::BVHModel<fcl::OBBRSS<float>>;

class CollisionModelCacheTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // Accepting every type and path empties the cache, so no model of this test can serve the
        // next one.
        purgeCollisionModelCaches([](GeometryType, const QString&) { return true; });
    }

    // EXPECT is used because ASSERT needs a function returning void. The file is closed when the
    // function returns, so the bytes are on disk before the caller uses the path.
    QString write(const QString& name, const QByteArray& bytes) const
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir m_dir;
};

// The cast to a reference throws if the piece is another kind of geometry, and at() throws if
// there is no piece i, so neither case passes unnoticed. The result is valid only while the piece
// is alive.
const Model& model(const CollisionModelPieces& pieces, size_t i)
{
    return dynamic_cast<const Model&>(*pieces.at(i));
}

TEST_F(CollisionModelCacheTest, ReadsStlAndObjFromFilesAndBytes)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        int triangles;
    };
    // The cylinders have four triangles per segment, so 16 segments give 64 and 8 give 32; the box
    // has two for each of its 6 faces, 12. The suffix .STL in capitals must work like .stl.
    const Case cases[] = {{"binary.stl", test::cylinderStlBinary(16), 64},
                          {"ascii.STL", test::cylinderStlAscii(8), 32},
                          {"box.obj", test::boxObj(), 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(c.name, c.bytes);
        // The second reader carries the bytes itself, and its path still supplies the suffix that
        // names the format. The two paths differ, so the second load cannot be answered with the
        // cached model of the first.
        for (const LazyFileReader& reader : {LazyFileReader{path, {}, {}},
                                             LazyFileReader{QStringLiteral("/archive.3dpkg/stl/") + c.name, c.bytes, {}}}) {
            QString error;
            const CollisionModelPieces pieces = loadCollisionModelToCache(reader, GeometryType::RobotLink, 1.0, error);
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            ASSERT_EQ(pieces.size(), 1u);
            EXPECT_EQ(model(pieces, 0).num_tris, c.triangles);
            EXPECT_EQ(model(pieces, 0).getModelType(), fcl::BVH_MODEL_TRIANGLES);
        }
    }
}

TEST_F(CollisionModelCacheTest, ObjGivesOnePiecePerGroupAndScales)
{
    const QString path = write("groups.obj", test::boxObj({"base", "column", "arm"}));
    QString error;
    const CollisionModelPieces pieces =
        loadCollisionModelToCache({path, {}, {}}, GeometryType::RobotLink, 0.5, error);
    // The loop below indexes three pieces, so a wrong count has to end the test here.
    ASSERT_EQ(pieces.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(model(pieces, i).num_tris, 12);
        // Box i spans [i, i + 1] in x before the scale of 0.5.
        EXPECT_NEAR(pieces[i]->aabb_local.min_.x(), 0.5 * double(i), 1e-6);
        // For i = 2 the box reaches from 2 to 3, which becomes 1.0 to 1.5.
        EXPECT_NEAR(pieces[i]->aabb_local.max_.x(), 0.5 * double(i + 1), 1e-6);
    }
    // Another scale is another cached model.
    EXPECT_EQ(findCachedCollisionModel(GeometryType::RobotLink, path, 0.5), pieces);
    EXPECT_TRUE(findCachedCollisionModel(GeometryType::RobotLink, path).empty());
}

TEST_F(CollisionModelCacheTest, UnreadableMeshIsAnErrorAndNotCached)
{
    // A binary STL of one triangle whose first vertex is infinite.
    QByteArray infiniteStl = test::cylinderStlBinary(1).left(84 + 12 + 36 + 2);
    // A binary STL has 80 bytes of header, a 4-byte count and 50 bytes per triangle: 12 for the
    // normal, 36 for the vertices and 2 for the attribute. Offset 84 + 12 = 96 is therefore the x
    // of the first vertex.
    infiniteStl.replace(84 + 12, 4, QByteArray::fromHex("0000807f"));
    // The count has to match the single triangle kept, or the file could be refused for its length
    // before the infinite vertex matters.
    infiniteStl.replace(80, 4, QByteArray::fromHex("01000000"));
    // Even indexes are read as STL, odd ones as OBJ.
    const QByteArray bad[] = {QByteArray("solid x\n facet normal 0 0 0\n  outer loop\n   vertex 1 2\n"),
                              QByteArray("this is no mesh at all"), QByteArray(84, '\0'),
                              QByteArray("v 0 0 0\nv 1 0 0\n"), infiniteStl,
                              QByteArray("v nan 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"),
                              QByteArray("solid x\n facet normal 0 0 1\n  outer loop\n   vertex 1e40 0 0\n"
                                         "   vertex 1 0 0\n   vertex 0 1 0\n  endloop\n endfacet\nendsolid x\n"),
                              QByteArray("g ok\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\ng bad\nv 0 0 0\nv 1 0 0\n"
                                         "v 0 1e40 0\nf 4 5 6\n")};
    int i = 0;
    // Index 2 holds a header and a count of zero, index 3 has vertices but no face. Indexes 6 and
    // 7 use 1e40, finite as a double but beyond the float maximum of about 3.4e38. In index 7 the
    // first group is good, so one bad group must refuse the whole file.
    for (const QByteArray& bytes : bad) {
        SCOPED_TRACE(i);
        const QString path = write(QStringLiteral("bad%1.%2").arg(i).arg(i % 2 ? "obj" : "stl"), bytes);
        ++i;
        QString error;
        EXPECT_TRUE(loadCollisionModelToCache({path, {}, {}}, GeometryType::RobotLink, 1.0, error).empty());
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(cachedCollisionModelPaths(GeometryType::RobotLink).contains(path));
    }
    QString error;
    EXPECT_TRUE(loadCollisionModelToCache({m_dir.filePath("missing.stl"), {}, {}}, GeometryType::RobotLink, 1.0, error).empty());
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(CollisionModelCacheTest, LoadsEachModelOnceFromManyThreads)
{
    const QByteArray bytes = test::cylinderStlBinary(256);
    std::atomic<int> reads{0};
    // The reader has no data of its own, so each load that misses the cache must go through the
    // callable, which counts itself. The counter is captured by reference and has to outlive the
    // threads.
    const LazyFileReader reader{QStringLiteral("/memory/link.stl"), {}, [&reads, bytes] {
                                    ++reads;
                                    return bytes;
                                }};
    // The vector has its full size before the threads start, so each thread writes its own element
    // and none of them needs a lock.
    std::vector<CollisionModelPieces> results(8);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); ++t) {
        threads.emplace_back([&reader, &results, t] {
            QString error;
            results[t] = loadCollisionModelToCache(reader, GeometryType::RobotLink, 1.0, error);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Eight loads with one read mean that the threads share the first load, even when they ask
    // while it is still running.
    EXPECT_EQ(reads.load(), 1);
    for (const CollisionModelPieces& pieces : results) {
        ASSERT_EQ(pieces.size(), 1u);
        EXPECT_EQ(pieces[0], results[0][0]);
    }
}

TEST_F(CollisionModelCacheTest, PurgeDropsOnlyWhatThePredicateNames)
{
    const QString a = write("a.obj", test::boxObj());
    const QString b = write("b.obj", test::boxObj());
    QString error;
    loadCollisionModelToCache({a, {}, {}}, GeometryType::RobotLink, 1.0, error);
    loadCollisionModelToCache({b, {}, {}}, GeometryType::RobotLink, 1.0, error);
    // The same path under another geometry type is a model of its own, which the purge below must
    // leave alone.
    const CollisionModelPieces tool = loadCollisionModelToCache({a, {}, {}}, GeometryType::RobotGripperTool, 1.0, error);
    ASSERT_TRUE(error.isEmpty());
    EXPECT_EQ(cachedCollisionModelPaths(GeometryType::RobotLink), (QStringList{a, b}));

    // True means drop. The predicate is true for a as a robot link, false for b because of its
    // path, and false for the tool because of its type.
    purgeCollisionModelCaches([&b](GeometryType type, const QString& path) {
        return type == GeometryType::RobotLink && path != b;
    });
    EXPECT_EQ(cachedCollisionModelPaths(GeometryType::RobotLink), QStringList{b});
    EXPECT_EQ(findCachedCollisionModel(GeometryType::RobotGripperTool, a), tool);
    EXPECT_TRUE(findCachedCollisionModel(GeometryType::RobotLink, a).empty());
}

} // namespace
} // namespace orvo
