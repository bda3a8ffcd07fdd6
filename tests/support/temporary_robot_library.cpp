/*
 * Redirects the process-wide robot resource path to a temporary folder while an object lives, and
 * writes robot files below it. The constructor saves the old path before replacing it and the
 * destructor puts it back, so overlapping objects must be destroyed in reverse order of creation.
 */
#include "support/temporary_robot_library.h"

#include <stdexcept>

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

#include <orvo_app_util/robot_resource_path.h>
#include <orvo_util/file_utils.h>

namespace orvo::test {

TemporaryRobotLibrary::TemporaryRobotLibrary(bool copySampleLibrary) : m_previousRoot(robotResourcePath())
{
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary folder");
    if (copySampleLibrary) {
        const QString failure = copyDir(QStringLiteral(ORVO_SAMPLE_ROBOT_LIBRARY_DIR), m_dir.path());
        if (!failure.isEmpty())
            throw std::runtime_error(failure.toStdString());
    }
    // Comes last because a throwing constructor runs no destructor: a failure above leaves the
    // previous root in force.
    setRobotResourcePath(m_dir.path());
}

TemporaryRobotLibrary::~TemporaryRobotLibrary()
{
    // Runs before m_dir is destroyed, so the path stops pointing at the folder before that is
    // removed.
    setRobotResourcePath(m_previousRoot);
}

QString TemporaryRobotLibrary::root() const
{
    return m_dir.path() + QLatin1Char('/');
}

QString TemporaryRobotLibrary::robotDir(const QString& robotType) const
{
    // The brand is the text before the first underscore: abb_irb120 gives abb/abb_irb120/ below
    // the root.
    return root() + robotType.section(QLatin1Char('_'), 0, 0) + QLatin1Char('/') + robotType + QLatin1Char('/');
}

void TemporaryRobotLibrary::writeFile(const QString& relativePath, const QByteArray& bytes) const
{
    if (!saveFile(root() + relativePath, bytes, true))
        throw std::runtime_error("cannot write " + relativePath.toStdString());
}

void TemporaryRobotLibrary::writeAlgo(const QString& robotType, const QJsonObject& root) const
{
    // Strips the root that writeFile prepends again; this-> is needed because the parameter hides
    // the method.
    const QString dir = robotDir(robotType).mid(this->root().size());
    writeFile(dir + robotType.toLower() + QStringLiteral("_algo.json"), QJsonDocument(root).toJson());
}

void TemporaryRobotLibrary::writeProfile(const QString& robotType, const QJsonObject& root) const
{
    const QString dir = robotDir(robotType).mid(this->root().size());
    writeFile(dir + robotType.toLower() + QStringLiteral("_profile.json"), QJsonDocument(root).toJson());
}

QJsonObject TemporaryRobotLibrary::sampleAlgo(const QString& robotType)
{
    // Reads the source library, not the temporary copy, so files written by a test don't change
    // the result.
    const QString path = QStringLiteral(ORVO_SAMPLE_ROBOT_LIBRARY_DIR) + robotType.section(QLatin1Char('_'), 0, 0)
                         + QLatin1Char('/') + robotType + QLatin1Char('/') + robotType + QStringLiteral("_algo.json");
    QString error;
    const QJsonObject root = loadJson(path, false, &error).object();
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());
    return root;
}

} // namespace orvo::test
