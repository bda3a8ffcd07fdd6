#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>

#include <orvo_app_util/robot_resource_path.h>
#include <orvo_util/file_utils.h>

namespace orvo::test {

/// A temporary robot library root, set as robotResourcePath() for the lifetime of the object and
/// restored to the default afterwards. With @p copySample, the sample robot library is copied into it.
class LibraryFolder
{
public:
    explicit LibraryFolder(bool copySample = false)
    {
        if (copySample)
            copyDir(QStringLiteral(ORVO_SAMPLE_ROBOT_LIBRARY_DIR), m_dir.path());
        setRobotResourcePath(m_dir.path());
    }
    ~LibraryFolder() { setRobotResourcePath(QString()); }

    /// Absolute path of @p relative inside the root.
    QString path(const QString& relative) const { return m_dir.filePath(relative); }
    /// Writes @p bytes to @p relative, creating folders; true on success.
    bool write(const QString& relative, const QByteArray& bytes) const { return saveFile(path(relative), bytes, true); }
    bool write(const QString& relative, const QJsonObject& json) const
    {
        return write(relative, QJsonDocument(json).toJson());
    }
    bool remove(const QString& relative) const { return QFile::remove(path(relative)); }

private:
    QTemporaryDir m_dir;
};

} // namespace orvo::test
