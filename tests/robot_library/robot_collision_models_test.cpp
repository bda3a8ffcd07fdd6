/*
 * Loads the collision models of robots and checks the entries, their names and transforms, and
 * what stays in the shared cache. Most tests write a robot with generated meshes into a temporary
 * library, call readRobotCollisionModels and pass the result to expectRobotEntries. The cache
 * outlives a single test and is keyed by geometry type and path, so the fixture purges it before
 * and after each test. Failures come in two forms: an exception that leaves the entries alone when
 * the files cannot be gathered, and a returned text when a single file cannot be found or parsed.
 */
#include <orvo/robot_collision_models.h>

#include <memory>
#include <set>
#include <stdexcept>
#include <thread>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <orvo_collision_model_manager/collision_model_cache.h>

#include <orvo/robot_kinematics.h>
#include <orvo/robot_resource_loading_result.h>

#include "robot_library/model_archive_reader.h"
#include "support/message_recorder.h"
#include "support/model_archive_probe.h"
#include "support/qt_printers.h"
#include "support/sample_robots.h"
#include "support/temporary_robot_library.h"
#include "support/test_meshes.h"

namespace orvo {
namespace {

using collision::GeometryType;
using Entries = std::vector<collision::CollisionGeometry<float>>;
using Kind = RobotResourceLoadingResult::Type;

// Builds the expected text with the library's own toSolution, so the tests check which failure is
// reported and for which robot, not the wording.
QString solution(Kind kind, const QString& robotType)
{
    return RobotResourceLoadingResult{kind, robotType}.toSolution();
}

// The predicate accepts every type and path, which empties the cache completely.
void purgeAll()
{
    purgeCollisionModelCaches([](GeometryType, const QString&) { return true; });
}

/// Checks what every successful load promises: one entry per piece of each of the robot's files,
/// named and indexed by its sequence index, the base transform on link 0 only.
void expectRobotEntries(const RobotKinematics& model, const Entries& entries, size_t piecesPerLink = 1)
{
    // With three pieces per link, a robot of 7 links must give 21 entries. A failing ASSERT leaves
    // this helper only.
    ASSERT_EQ(entries.size(), model.linkCount() * piecesPerLink);
    const Eigen::Matrix4f base = poseToAffine3f(model.basePoseInRobotFrame()).matrix();
    std::set<QString> names;
    for (const auto& entry : entries) {
        // The link is taken from the descriptor and not from the position in the vector, so the
        // order of the entries does not matter here.
        const int k = entry.descriptor.index;
        SCOPED_TRACE(entry.descriptor.name.toStdString());
        EXPECT_GE(k, 0);
        EXPECT_LT(k, static_cast<int>(model.linkCount()));
        EXPECT_EQ(entry.descriptor.type, GeometryType::RobotLink);
        EXPECT_EQ(entry.descriptor.parentName, QStringLiteral("robotLink-%1").arg(k));
        EXPECT_TRUE(entry.descriptor.name.startsWith(entry.descriptor.parentName + "-"));
        EXPECT_TRUE(entry.transform.isApprox(k == 0 ? base : Eigen::Matrix4f::Identity()));
        EXPECT_TRUE(entry.geometry);
        names.insert(entry.descriptor.name);
    }
    // A set drops duplicates, so equal sizes mean that no two entries share a name.
    EXPECT_EQ(names.size(), entries.size());
}

TEST(CollisionNames, FollowTheGeometryKinds)
{
    // The list runs past both ends of the named kinds: 0, 8 and 255 have no name and must give an
    // empty string.
    const std::pair<int, const char*> names[] = {{0, ""},          {1, "robotLink"}, {2, "robotGripperTool"},
                                                 {3, "pickedObj"}, {4, "environmentObject"}, {5, "pointCloud"},
                                                 {6, "placedObj"}, {7, "detectedObj"}, {8, ""}, {255, ""}};
    for (const auto& [value, name] : names)
        EXPECT_EQ(geometryTypeName(static_cast<GeometryType>(value)), QString::fromLatin1(name)) << value;
    EXPECT_EQ(collisionObjectName(GeometryType::PickedObj, 12), QStringLiteral("pickedObj-12"));
    EXPECT_EQ(robotLinkName(3), QStringLiteral("robotLink-3"));
    EXPECT_EQ(collisionPieceName("robotLink-3", 0), QStringLiteral("robotLink-3-0"));

    // The arguments are link and piece: link 4, piece 2 is named robotLink-4-2, while its parent
    // name and index refer to the link alone.
    const collision::CollisionDescriptor piece = robotLinkEntryDescriptor(4, 2);
    EXPECT_EQ(piece.name, QStringLiteral("robotLink-4-2"));
    EXPECT_EQ(piece.type, GeometryType::RobotLink);
    EXPECT_EQ(piece.parentName, QStringLiteral("robotLink-4"));
    EXPECT_EQ(piece.index, 4);
    // A piece of -1 stands for the link as a whole and adds no piece number to the name.
    EXPECT_EQ(robotLinkEntryDescriptor(4, -1).name, QStringLiteral("robotLink-4"));
}

TEST(PoseToAffine3f, PlacesRotationAndPosition)
{
    const Pose pose(OVector3d(0.1, -0.2, 0.3), OQuaternion::fromRpy(0.3, -0.4, 1.2));
    const Eigen::Matrix4f m = poseToAffine3f(pose).matrix();
    const Eigen::Matrix3f rotation = m.topLeftCorner<3, 3>();
    const Eigen::Vector3f position = m.topRightCorner<3, 1>();
    // The pose is in double and the result in float, so rotation and position are compared
    // approximately. The last row is constant and can be compared exactly.
    EXPECT_TRUE(rotation.isApprox(pose.getRotationMatrix().cast<float>()));
    EXPECT_TRUE(position.isApprox(Eigen::Vector3f(0.1f, -0.2f, 0.3f)));
    EXPECT_EQ(m.row(3), Eigen::RowVector4f(0, 0, 0, 1));
}

TEST(ReadRobotCollisionModels, LoadsEverySampleRobot)
{
    const test::TestArchiveKey key;
    for (const char* type :
         {"abb_crb15000", "abb_crb15000_10_152", "abb_crb15000_5_095", "abb_crb1810", "abb_crb1820", "abb_irb120",
          "abb_irb460", "abb_irb6660", "abb_irb910sc", "arx_x5a", "demo_gantry3", "demo_gantry4", "demo_liftscara",
          "demo_scara3", "denso_cobotta", "denso_cobottapro1300", "fanuc_crx10ia", "fanuc_lrmate200id",
          "generic_five_axis", "generic_five_axis_plink", "generic_painting", "kawasaki_bx250l", "kawasaki_cp180l",
          "kuka_kr180r3200pa", "kuka_kr4702pa", "kuka_kr6r900sixx", "panasonic_tm1800", "rokae_sr3", "rokae_sr4",
          "staubli_tx2_60", "ur_ur5"}) {
        SCOPED_TRACE(type);
        const auto model = test::createRobot(type);
        Entries entries;
        EXPECT_EQ(model->readRobotCollisionModels(type, entries), QString());
        expectRobotEntries(*model, entries);
        // The loop does not purge between robots, so this count holds only if each load drops the
        // links of the robot before it.
        EXPECT_EQ(cachedCollisionModelPaths(GeometryType::RobotLink).size(), static_cast<int>(model->linkCount()));
    }
    // This test runs without the fixture and has to clear the shared cache itself.
    purgeAll();
}

class RobotCollisionModelsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Tests outside the fixture may have left models behind. The archive cache is cleared as
        // well, because it could otherwise return bytes kept from an earlier archive at the same
        // path.
        purgeAll();
        forgetCachedModelArchive();
    }
    void TearDown() override { purgeAll(); }

    /// Writes @p robotType with the parameters of @p sampleType and model files @p names in @p folder.
    std::unique_ptr<RobotKinematics> writeRobot(const QString& robotType, const char* sampleType, const QString& folder,
                                                const QStringList& names, const QByteArray& mesh)
    {
        // Borrowing the parameters of a sample robot under a new name gives a real link structure
        // while the test controls each model file. They are written before createRobot, which
        // receives nothing but the type name.
        m_library.writeAlgo(robotType, test::TemporaryRobotLibrary::sampleAlgo(sampleType));
        for (const QString& name : names)
            writeModel(robotType, folder + "/" + name, mesh);
        return test::createRobot(robotType.toStdString());
    }
    void writeModel(const QString& robotType, const QString& relativePath, const QByteArray& bytes)
    {
        m_library.writeFile(m_library.robotDir(robotType).mid(m_library.root().size()) + relativePath, bytes);
    }
    // Numbers start at 0, as the link files do: a count of 3 with "obj" gives 0.obj, 1.obj and
    // 2.obj.
    static QStringList mainFiles(int count, const QString& suffix)
    {
        QStringList names;
        for (int i = 0; i < count; ++i)
            names.push_back(QStringLiteral("%1.%2").arg(i).arg(suffix));
        return names;
    }

    test::TemporaryRobotLibrary m_library{false};
    test::TestArchiveKey m_key;
};

TEST_F(RobotCollisionModelsTest, ObjWithThreeGroupsGivesThreePiecesPerLink)
{
    // Each of the 7 files holds three groups, and each group becomes a piece of its own, so 21
    // entries are expected.
    const auto model = writeRobot("abb_test", "abb_irb120", "obj", mainFiles(7, "obj"), test::boxObj({"a", "b", "c"}));
    Entries entries;
    EXPECT_EQ(model->readRobotCollisionModels("abb_test", entries), QString());
    expectRobotEntries(*model, entries, 3);
    for (const auto& entry : entries) {
        // The anchors make the pattern match the whole name, so link 5 may have pieces 0, 1 and 2
        // and nothing else.
        if (entry.descriptor.index == 5) {
            EXPECT_TRUE(entry.descriptor.name.contains(QRegularExpression("^robotLink-5-[012]$")));
        }
    }
    // Makes sure that this robot's base pose is not the identity; otherwise the check of the
    // transform on link 0 would pass even if the base were ignored.
    EXPECT_FALSE(model->basePoseInRobotFrame().isApprox(Pose(), 1e-3));
}

TEST_F(RobotCollisionModelsTest, PrefersObjToStl)
{
    // With no obj folder the load falls back to stl, which the debug message and the cached path
    // both show.
    const auto model = writeRobot("kuka_test", "kuka_kr6r900sixx", "stl", mainFiles(7, "stl"), test::cylinderStlBinary(8));
    Entries entries;
    test::MessageRecorder recorder;
    EXPECT_EQ(model->readRobotCollisionModels("kuka_test", entries), QString());
    EXPECT_TRUE(cachedCollisionModelPaths(GeometryType::RobotLink).first().endsWith("/stl/0.stl"));
    ASSERT_FALSE(recorder.messages().isEmpty());
    EXPECT_EQ(recorder.messages().back().type, QtDebugMsg);
    EXPECT_EQ(recorder.messages().back().text, QStringLiteral("Use STL models as collision models: kuka_test"));

    // The obj files are added next to the stl ones, so the second load has both to choose from.
    for (const QString& name : mainFiles(7, "obj"))
        writeModel("kuka_test", "obj/" + name, test::boxObj());
    EXPECT_EQ(model->readRobotCollisionModels("kuka_test", entries), QString());
    // The same vector was passed twice and still has one entry per link: a load replaces earlier
    // entries and does not append to them.
    expectRobotEntries(*model, entries);
    const QStringList paths = cachedCollisionModelPaths(GeometryType::RobotLink);
    // Seven paths and not fourteen: the stl models of the first load were purged, although they
    // belong to the same robot.
    ASSERT_EQ(paths.size(), 7);
    for (const QString& path : paths)
        EXPECT_TRUE(path.contains("/obj/")) << path.toStdString();
}

TEST_F(RobotCollisionModelsTest, PassiveLinkFilesFollowTheMainLinks)
{
    // Seven main links take the indexes 0 to 6. This robot has no A files, so B0 follows directly
    // as 7 and B1 as 8.
    const auto model = writeRobot("abb_passive", "abb_irb6660", "stl", mainFiles(7, "stl") + QStringList{"B0.stl", "B1.stl"},
                                  test::cylinderStlAscii(6));
    Entries entries;
    EXPECT_EQ(model->readRobotCollisionModels("abb_passive", entries), QString());
    expectRobotEntries(*model, entries);
    for (const auto& entry : entries) {
        const QString file = entry.descriptor.index == 7 ? "B0.stl" : entry.descriptor.index == 8 ? "B1.stl" : QString();
        // The main links leave the name empty and are skipped; for the two passive links the model
        // must be cached under the path of its B file.
        if (!file.isEmpty()) {
            EXPECT_FALSE(findCachedCollisionModel(GeometryType::RobotLink,
                                                  m_library.robotDir("abb_passive") + "stl/" + file).empty());
        }
    }
}

TEST_F(RobotCollisionModelsTest, EncryptedArchiveLoads)
{
    const auto model = writeRobot("kuka_sealed", "kuka_kr6r900sixx", "stl", mainFiles(7, "stl"), test::cylinderStlBinary(8));
    QString error;
    ASSERT_TRUE(encryptPlainRobotResources("kuka_sealed", error)) << error.toStdString();
    // Packing keeps the plain folder, so it is removed here to make the archive the only source.
    QDir(m_library.robotDir("kuka_sealed") + "stl").removeRecursively();
    Entries entries;
    EXPECT_EQ(model->readRobotCollisionModels("kuka_sealed", entries), QString());
    expectRobotEntries(*model, entries);
    // Cached paths lead through the archive name as if it were a directory, so they differ from
    // those of the plain files.
    EXPECT_TRUE(cachedCollisionModelPaths(GeometryType::RobotLink).first().startsWith(m_library.robotDir("kuka_sealed")
                                                                                        + "kuka_sealed.3dpkg/stl/"));
}

TEST_F(RobotCollisionModelsTest, GatheringFailuresThrowAndKeepEntries)
{
    // Six files for a robot that needs seven: the wrong number is noticed while gathering, and the
    // call throws.
    const auto model = writeRobot("kuka_short", "kuka_kr6r900sixx", "obj", mainFiles(6, "obj"), test::boxObj());
    Entries entries;
    // Index 9 is beyond the links of this robot, so the entry can be recognised afterwards. Its
    // null geometry does no harm, as just the descriptor is looked at.
    entries.emplace_back(robotLinkEntryDescriptor(9, 0), Eigen::Matrix4f::Identity(), nullptr);
    const struct
    {
        QString type;
        Kind kind;
    } cases[] = {{"kuka_short", Kind::ModelFileNotFound}, {"kuka_absent", Kind::RobotNotFound}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        try {
            // The type argument decides which files are searched, so one model object serves both
            // cases, including a type that was not written.
            model->readRobotCollisionModels(c.type, entries);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(QString::fromLocal8Bit(e.what()), solution(c.kind, c.type));
        }
        // The marker must still be the sole entry: a throwing call neither clears the vector nor
        // adds to it.
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].descriptor.index, 9);
    }
}

TEST_F(RobotCollisionModelsTest, FileFailuresReturnTheirSolutionAndPurgeNothing)
{
    const auto model = writeRobot("kuka_bad", "kuka_kr6r900sixx", "obj", mainFiles(7, "obj"), test::boxObj());
    Entries entries;
    ASSERT_EQ(model->readRobotCollisionModels("kuka_bad", entries), QString());
    const QStringList loaded = cachedCollisionModelPaths(GeometryType::RobotLink);

    const auto other = writeRobot("kuka_worse", "kuka_kr6r900sixx", "obj", mainFiles(7, "obj"), test::boxObj());
    // Replaces one of the seven good files, so the count is right and the failure shows up only
    // when this file is parsed.
    writeModel("kuka_worse", "obj/4.obj", "v 0 0 0\nthis is no face\n");
    test::MessageRecorder recorder;
    EXPECT_EQ(other->readRobotCollisionModels("kuka_worse", entries), solution(Kind::ModelFileParseFailed, "kuka_worse"));
    // The entries of the first robot are gone and those of the six readable files are present, so
    // after a returned error the vector holds a partial result that must not be taken for a whole
    // robot.
    EXPECT_EQ(entries.size(), 6u);
    EXPECT_EQ(recorder.messages().back().text, QStringLiteral("Failed to load robot model file: \"4.obj\"."));
    // Other robots' links are purged after a complete success only, so the models loaded first are
    // still cached.
    for (const QString& path : loaded)
        EXPECT_TRUE(cachedCollisionModelPaths(GeometryType::RobotLink).contains(path));

    // Renaming keeps the number of files at seven, so the count check passes and the gap appears
    // when 4.obj is looked up. That is why this missing file gives a returned text, whereas a
    // short folder throws.
    QFile::rename(m_library.robotDir("kuka_worse") + "obj/4.obj", m_library.robotDir("kuka_worse") + "obj/9.obj");
    EXPECT_EQ(other->readRobotCollisionModels("kuka_worse", entries), solution(Kind::ModelFileNotFound, "kuka_worse"));
    EXPECT_EQ(recorder.messages().back().text, QStringLiteral("Failed to find robot model file: 4.obj."));
}

TEST_F(RobotCollisionModelsTest, SuccessPurgesOtherRobotLinksOnly)
{
    const auto first = writeRobot("kuka_one", "kuka_kr6r900sixx", "obj", mainFiles(7, "obj"), test::boxObj());
    const auto second = writeRobot("kuka_two", "kuka_kr6r900sixx", "stl", mainFiles(7, "stl"), test::cylinderStlBinary(8));
    Entries entries;
    ASSERT_EQ(first->readRobotCollisionModels("kuka_one", entries), QString());
    QString error;
    const QString tool = m_library.robotDir("kuka_one") + "obj/0.obj";
    // The same file is cached a second time under another geometry type, which gives the purge
    // something it must leave alone.
    ASSERT_FALSE(loadCollisionModelToCache({tool, {}, {}}, GeometryType::RobotGripperTool, 1.0, error).empty());

    ASSERT_EQ(second->readRobotCollisionModels("kuka_two", entries), QString());
    const QStringList links = cachedCollisionModelPaths(GeometryType::RobotLink);
    ASSERT_EQ(links.size(), 7);
    for (const QString& path : links)
        EXPECT_TRUE(path.startsWith(m_library.robotDir("kuka_two"))) << path.toStdString();
    // The tool model survives although its path lies in the folder of the robot whose links were
    // just purged: the purge goes by type as well as by path.
    EXPECT_EQ(cachedCollisionModelPaths(GeometryType::RobotGripperTool), QStringList{tool});
}

TEST_F(RobotCollisionModelsTest, ManyThreadsLoadTheSameRobot)
{
    // The models are packed and the plain folder removed, so the threads compete for the archive
    // as well as for the collision models.
    const auto model = writeRobot("kuka_shared", "kuka_kr6r900sixx", "stl", mainFiles(7, "stl"), test::cylinderStlBinary(64));
    QString error;
    ASSERT_TRUE(encryptPlainRobotResources("kuka_shared", error));
    QDir(m_library.robotDir("kuka_shared") + "stl").removeRecursively();

    // Both vectors have their full size before the first thread starts. Each thread writes to its
    // own slot, so no lock is needed and no element moves while in use.
    std::vector<Entries> results(6);
    std::vector<QString> texts(results.size());
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); ++t)
        threads.emplace_back([&, t] { texts[t] = model->readRobotCollisionModels("kuka_shared", results[t]); });
    // All threads must be joined before the results are read, and before the vectors they refer to
    // go out of scope.
    for (std::thread& thread : threads)
        thread.join();
    for (size_t t = 0; t < results.size(); ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(texts[t], QString());
        expectRobotEntries(*model, results[t]);
    }
    // Six loads of seven files leave 7 cached paths and not 42, so the threads end up with one
    // cached path per file.
    EXPECT_EQ(cachedCollisionModelPaths(GeometryType::RobotLink).size(), 7);
}

} // namespace
} // namespace orvo
