/*
 * Builds the collision geometry of a robot's links from its model files and supplies the names
 * under which collision objects are known. The load first gathers one lazy reader per link, then
 * lets pool threads turn each file into collision pieces, which they append to one shared list
 * under one mutex. When every file has loaded, the cache is purged with a predicate that picks out
 * link models this load did not use. The name functions build on one another, from type to object
 * to piece, as in "robotLink-2-0".
 */
#include <orvo/robot_collision_models.h>

#include <mutex>
#include <stdexcept>

#include <QHash>
#include <QMessageLogger>

#include <orvo_app_util/app_keys.h>
#include <orvo_collision_model_manager/collision_model_cache.h>

#include <orvo/model_readers.h>
#include <orvo/robot_kinematics.h>
#include <orvo/robot_resources.h>

namespace orvo {

namespace {

using collision::GeometryType;
using Entries = std::vector<collision::CollisionGeometry<float>>;
using LoadedPaths = QHash<QString, bool>;

// Runs on a pool thread. The cache call, which reads the file and builds its trees, runs outside the lock,
// so that the files load in parallel; the lock only guards the entries and the loaded paths.
bool loadLinkCollisionModel(std::mutex& mutex, LoadedPaths& loadedPaths, Entries& entries,
                            const Eigen::Matrix4f& baseTransform, const LazyFileReader& reader,
                            unsigned int sequenceIndex)
{
    QString error;
    const CollisionModelPieces pieces = loadCollisionModelToCache(reader, GeometryType::RobotLink, 1.0, error);
    if (!error.isEmpty() || pieces.empty())
        return false;
    const int k = static_cast<int>(sequenceIndex);
    // Sequence index 0 is the first model queued. It alone carries the base transform; the other
    // links start at identity.
    const Eigen::Matrix4f transform = k == 0 ? baseTransform : Eigen::Matrix4f::Identity();
    // Held across the whole loop, so the pieces of one link stay together. The order of the links
    // follows which task finishes first, so a link must be found by its descriptor, not by its
    // position.
    const std::lock_guard<std::mutex> lock(mutex);
    for (size_t t = 0; t < pieces.size(); ++t)
        entries.emplace_back(robotLinkEntryDescriptor(k, static_cast<int>(t)), transform, pieces[t]);
    loadedPaths.insert(reader.path, true);
    return true;
}

// True only for a link model whose path was not loaded this time; models of other geometry types
// give false whatever their path.
bool isUnloadedLinkModel(const LoadedPaths& loadedPaths, GeometryType type, const QString& path)
{
    return type == GeometryType::RobotLink && !loadedPaths.contains(path);
}

} // namespace

QString geometryTypeName(GeometryType type)
{
    switch (type) {
    case GeometryType::RobotLink:
        return QStringLiteral("robotLink");
    case GeometryType::RobotGripperTool:
        return QStringLiteral("robotGripperTool");
    case GeometryType::PickedObj:
        return QStringLiteral("pickedObj");
    case GeometryType::EnvironmentObject:
        return QStringLiteral("environmentObject");
    case GeometryType::PointCloud:
        return QStringLiteral("pointCloud");
    case GeometryType::PlacedObj:
        return QStringLiteral("placedObj");
    case GeometryType::DetectedObj:
        return QStringLiteral("detectedObj");
    // None, like a value outside the enumeration, ends in the empty string.
    case GeometryType::None:
        break;
    }
    return QString();
}

QString collisionObjectName(GeometryType type, int index)
{
    return geometryTypeName(type) + QLatin1Char('-') + QString::number(index);
}

QString robotLinkName(int index)
{
    return collisionObjectName(GeometryType::RobotLink, index);
}

QString collisionPieceName(const QString& name, int number)
{
    return name + QLatin1Char('-') + QString::number(number);
}

// A negative piece number names the link as a whole: (2, -1) gives "robotLink-2", (2, 1) gives
// "robotLink-2-1". The link name and index are the same in both cases.
collision::CollisionDescriptor robotLinkEntryDescriptor(int index, int pieceNumber)
{
    const QString link = robotLinkName(index);
    return {pieceNumber < 0 ? link : collisionPieceName(link, pieceNumber), GeometryType::RobotLink, link, index};
}

Eigen::Affine3f poseToAffine3f(const Pose& pose)
{
    Eigen::Affine3f transform = Eigen::Affine3f::Identity();
    transform.linear() = pose.orientation().toRotationMatrix().cast<float>();
    transform.translation() = pose.position().toEigen().cast<float>();
    return transform;
}

// Reports failure in two ways: missing resources or a wrong file count throw, while a file that
// fails to load returns a text. An empty return means success.
QString RobotKinematics::readRobotCollisionModels(const QString& robotType, Entries& entries) const
{
    QVector<LazyFileReader> readers;
    QString modelType;
    // The order of the types is a preference: obj models are taken when present, stl models
    // otherwise.
    const RobotResourceLoadingResult gathered =
        getRobotModelReaders(robotType, {model::dir_names::obj, model::dir_names::stl}, readers, modelType);
    if (gathered.isFailure())
        throw std::runtime_error(gathered.toSolution().toLocal8Bit().toStdString());
    const int links = static_cast<int>(linkCount());
    if (!checkModelsCount(robotType, readers.size(), links)) {
        const RobotResourceLoadingResult missing{RobotResourceLoadingResult::Type::ModelFileNotFound, robotType};
        throw std::runtime_error(missing.toSolution().toLocal8Bit().toStdString());
    }

    // Cleared only after the checks, so a throw above leaves the caller's entries as they were. A
    // load that fails further down may leave the entries of some links behind.
    entries.clear();
    const Eigen::Matrix4f baseTransform = poseToAffine3f(basePoseInRobotFrame()).matrix();
    std::mutex mutex;
    LoadedPaths loadedPaths;
    const int j2 = j2PassiveLinkageLinksCount();
    const int j3 = j3PassiveLinkageLinksCount();
    // The passive linkage links are part of the link count and are taken off for the main group.
    // With 10 links, j2 = 1 and j3 = 2, the main files get indices 0 to 6, the "A" file 7 and the
    // "B" files 8 and 9. Capturing locals by reference works because the call waits for its tasks
    // before it returns or throws.
    const RobotResourceLoadingResult loaded = loadModelsUsingReaders(
        robotType, readers, modelType, links - j2 - j3, j2, j3,
        [&mutex, &loadedPaths, &entries, &baseTransform](const LazyFileReader& reader, unsigned int index) {
            return loadLinkCollisionModel(mutex, loadedPaths, entries, baseTransform, reader, index);
        });
    if (loaded.isFailure())
        return loaded.toSolution();

    // No task is running any more, so the loaded paths are read without the mutex. A failed load
    // has returned above and purges nothing.
    purgeCollisionModelCaches([&loadedPaths](GeometryType type, const QString& path) {
        return isUnloadedLinkModel(loadedPaths, type, path);
    });
    if (modelType.compare(model::dir_names::stl, Qt::CaseInsensitive) == 0)
        QMessageLogger(nullptr, 0, nullptr).debug(robotLibraryC()).noquote()
            << "Use STL models as collision models:" << robotType;
    return QString();
}

} // namespace orvo
