#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>

namespace orvo::test {

/// A robot library in a fresh temporary folder, made the robot-library root for the object's life; the
/// previous root is restored on destruction. Starts as a copy of the sample library unless told otherwise.
class TemporaryRobotLibrary
{
public:
    explicit TemporaryRobotLibrary(bool copySampleLibrary = true);
    ~TemporaryRobotLibrary();
    TemporaryRobotLibrary(const TemporaryRobotLibrary&) = delete;
    TemporaryRobotLibrary& operator=(const TemporaryRobotLibrary&) = delete;

    /// The root folder, ending with "/".
    QString root() const;
    /// The resource folder of @p robotType (brand folder, then the type), ending with "/".
    QString robotDir(const QString& robotType) const;

    /// Writes @p bytes to @p relativePath below the root, creating folders.
    void writeFile(const QString& relativePath, const QByteArray& bytes) const;
    /// Writes the parameter file of @p robotType (lower-case file name in its resource folder).
    void writeAlgo(const QString& robotType, const QJsonObject& root) const;
    /// Writes the profile of @p robotType.
    void writeProfile(const QString& robotType, const QJsonObject& root) const;
    /// The parameter file of a robot of the sample library.
    static QJsonObject sampleAlgo(const QString& robotType);

private:
    QTemporaryDir m_dir;
    QString m_previousRoot;
};

} // namespace orvo::test
