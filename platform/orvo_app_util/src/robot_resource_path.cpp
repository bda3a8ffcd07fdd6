/*
 * Holds the library root in one function-local string, filled on first use and replaced by the
 * setter. Every value passes through withSlash(), so callers can append names directly.
 */
#include <orvo_app_util/robot_resource_path.h>

namespace orvo {

namespace {

QString withSlash(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

QString defaultPath()
{
    const QString fromEnvironment = qEnvironmentVariable("ORVO_ROBOT_LIBRARY");
    return withSlash(fromEnvironment.isEmpty() ? QStringLiteral(ORVO_SAMPLE_ROBOT_LIBRARY) : fromEnvironment);
}

QString& currentPath()
{
    static QString path = defaultPath();
    return path;
}

} // namespace

const QString& robotResourcePath()
{
    return currentPath();
}

void setRobotResourcePath(const QString& path)
{
    // An empty path reads the environment variable afresh.
    currentPath() = path.isEmpty() ? defaultPath() : withSlash(path);
}

} // namespace orvo
