/*
 * Maps a robot type to its folder and file names in the robot library, and reads its parameter and
 * profile JSON from there. A type passes isSafeResourceName before it becomes part of a folder
 * path, and an empty folder is the sign of a refused type, which the readers test before they
 * append a file name. The parameter file is required and its absence is an error, while the
 * profile is optional. Errors come back through an ErrorDesc argument that is written only on
 * failure.
 */
#include <orvo/robot_resources.h>

#include <array>

#include <QFileInfo>
#include <QJsonDocument>

#include <orvo/robot_resource_loading_result.h>
#include <orvo_app_util/app_keys.h>
#include <orvo_app_util/robot_resource_path.h>
#include <orvo_util/file_utils.h>
#include <orvo_util/logging.h>

#include "robot_resource_files.h"

namespace orvo {

namespace json_keys {
const QString algo_type = QStringLiteral("algo_type");
} // namespace json_keys

const QString kAlgoJsonSuffix = QStringLiteral("_algo.json");

// The category is a local static, built on the first call, so it is ready even when the
// registration below runs during static initialization.
const QLoggingCategory& robotLibraryC()
{
    static const QLoggingCategory category("Robot library");
    return category;
}

namespace {

// Exists for the side effect of its initializer, which registers the category at static
// initialization; nothing reads the value.
[[maybe_unused]] const bool kRobotLibraryCategoryRegistered = logging::registerCategory(robotLibraryC(), 0, nullptr);

ErrorDesc failure(RobotResourceLoadingResult::Type type, const QString& robotType)
{
    return RobotResourceLoadingResult{type, robotType}.toErrorDesc();
}

// The root object of a robot file. Valid JSON whose top level is an array is no parameter file or
// profile either: it gets an error text too, rather than reading as an empty object.
QJsonObject loadJsonObject(const QString& path, QString& error)
{
    const QJsonDocument document = loadJson(path, false, &error);
    // The object test runs only when loading reported nothing, so the loader's own error text is
    // kept. For a non-object document, object() returns an empty object, which is why the error
    // text has to tell the two apart.
    if (error.isEmpty() && !document.isObject())
        error = QStringLiteral("%1 holds no JSON object.").arg(path);
    return document.object();
}

} // namespace

bool isSafeResourceName(const QString& name)
{
    // Two dots are refused anywhere in the name, so "a..b" fails as well as "..".
    if (name.isEmpty() || name == QLatin1String(".") || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':')
            || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QString robotBrand(const QString& robotType)
{
    return robotType.section(QLatin1Char('_'), 0, 0);
}

QString robotBrandDir(const QString& robotType)
{
    if (!isSafeResourceName(robotType))
        return {};
    return robotResourcePath() + robotBrand(robotType) + QLatin1Char('/');
}

QString robotResourceDir(const QString& robotType)
{
    // Checked here as well, because robotBrandDir returns an empty string for a refused type and
    // appending to that would give a relative path.
    if (!isSafeResourceName(robotType))
        return {};
    return robotBrandDir(robotType) + robotType + QLatin1Char('/');
}

bool isValidRobotTypeName(const QString& robotType)
{
    // The second section runs from the first "_" to the end: "AB_X1_Pro" has brand "AB" and model
    // "X1_Pro", while "AB", "AB_" and "_X1" are all invalid. Characters unfit for a path are not
    // tested here.
    return !robotBrand(robotType).isEmpty() && !robotType.section(QLatin1Char('_'), 1).isEmpty();
}

// Only file names are lowered, not folders: "AB_X1" is looked up as "AB/AB_X1/ab_x1_algo.json",
// which matters on case-sensitive file systems.
QString algoJsonFileName(const QString& robotType)
{
    return robotType.toLower() + kAlgoJsonSuffix;
}

QString profileJsonFileName(const QString& robotType)
{
    return robotType.toLower() + QStringLiteral("_profile.json");
}

QString previewFileName(const QString& robotType)
{
    return robotType.toLower() + QStringLiteral("_preview.png");
}

QString compressedPreviewFileName(const QString& robotType)
{
    return robotType.toLower() + QStringLiteral("_preview_compress.png");
}

QString modelArchiveFileName(const QString& robotType)
{
    return robotType.toLower() + QStringLiteral(".3dpkg");
}

QStringList getValidModelFolders(const QDir& resourceDir)
{
    // The order is tied to the indexes tested below: 0 is STL, 1 is COLLADA, 2 is OBJ. When STL is
    // present the result also lists whichever of the others exist; with COLLADA alone it is empty.
    const std::array<const QString*, 3> names{&model::dir_names::stl, &model::dir_names::dae, &model::dir_names::obj};
    std::array<bool, 3> present{};
    QStringList folders;
    for (size_t i = 0; i < names.size(); ++i) {
        const QString path = resourceDir.filePath(*names[i]);
        present[i] = QDir(path).exists();
        if (present[i])
            folders << path;
    }
    // Without STL models a robot needs both the COLLADA and the OBJ folder.
    if (present[0] || (present[1] && present[2]))
        return folders;
    return {};
}

bool isRobotEncrypted(const QString& robotType)
{
    const QString dir = robotResourceDir(robotType);
    // The presence of the model archive decides. The empty check matters because QDir treats an
    // empty path as the current directory, which would then be searched for a refused type.
    return !dir.isEmpty() && QDir(dir).exists(modelArchiveFileName(robotType));
}

// Tell failure by the error, not by an empty result: a file holding just {} also gives an empty
// object.
QJsonObject readRobotAlgoParams(const QString& robotType, ErrorDesc& error)
{
    const QString dir = robotResourceDir(robotType);
    // The folder is tested before the file, so an absent robot is reported as RobotNotFound and
    // not as a missing parameter file.
    if (dir.isEmpty() || !QFileInfo(dir).isDir()) {
        error = failure(RobotResourceLoadingResult::Type::RobotNotFound, robotType);
        return {};
    }
    const QString path = dir + algoJsonFileName(robotType);
    if (!QFileInfo::exists(path)) {
        error = failure(RobotResourceLoadingResult::Type::AlgoFileNotFound, robotType);
        return {};
    }
    QString loadError;
    const QJsonObject root = loadJsonObject(path, loadError);
    if (!loadError.isEmpty()) {
        error = failure(RobotResourceLoadingResult::Type::AlgoFileParseFailed, robotType);
        return {};
    }
    return root;
}

// A refused type or an absent profile gives an empty object and leaves the error as it was; only a
// profile that exists and cannot be read sets it.
QJsonObject readRobotProfile(const QString& robotType, ErrorDesc& error)
{
    const QString dir = robotResourceDir(robotType);
    if (dir.isEmpty())
        return {};
    const QString path = dir + profileJsonFileName(robotType);
    if (!QFileInfo::exists(path))
        return {};
    QString loadError;
    QJsonObject root = loadJsonObject(path, loadError);
    if (!loadError.isEmpty())
        error = failure(RobotResourceLoadingResult::Type::ProfileParseFailed, robotType);
    return root;
}

} // namespace orvo
