#include <orvo/robot_packages.h>

#include <optional>

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <quazip/JlCompress.h>
#include <quazip/quazip.h>

#include <orvo/model_archive.h>
#include <orvo/robot_resources.h>
#include <orvo_app_util/app_keys.h>
#include <orvo_util/file_utils.h>

#include "model_archive_reader.h"
#include "model_archive_writer.h"
#include "robot_resource_files.h"
#include "zip_entry_checks.h"

namespace orvo {

namespace {

// The zip of a package starts after four zero bytes that readers skip unseen.
constexpr int kPackagePrefixBytes = 4;

constexpr QDir::Filters kListing = QDir::Dirs | QDir::Files | QDir::Drives | QDir::NoDotAndDotDot;

QString tr(const char* text)
{
    return QCoreApplication::translate("orvo", text);
}

QString parseFailure()
{
    return tr("failed to parse the robot package");
}

// The zip part of the package bytes, sharing their storage.
QByteArray packageZip(const QByteArray& package)
{
    if (package.size() < kPackagePrefixBytes)
        return {};
    return QByteArray::fromRawData(package.constData() + kPackagePrefixBytes, package.size() - kPackagePrefixBytes);
}

// The robot type of a package's entry list: the first top-level entry named type + "_algo.json". Install
// and peek share this rule; a type that is no valid type name or no safe folder name gives an empty text,
// before any path is built from it.
QString robotTypeOfEntries(const QList<QuaZipFileInfo64>& entries)
{
    for (const QuaZipFileInfo64& entry : entries) {
        if (entry.name.contains(QLatin1Char('/')) || !entry.name.endsWith(kAlgoJsonSuffix))
            continue;
        const QString type = entry.name.chopped(kAlgoJsonSuffix.size());
        return isValidRobotTypeName(type) && isSafeResourceName(type) ? type : QString();
    }
    return {};
}

// True when everything below @p folder is a real file or folder inside it: no symbolic link, and every
// canonical path under the folder's canonical path.
bool staysInside(const QString& folder)
{
    const QString root = QFileInfo(folder).canonicalFilePath() + QLatin1Char('/');
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        if (entry.isSymLink() || !entry.canonicalFilePath().startsWith(root))
            return false;
    }
    return true;
}

// Gives every unpacked folder the permissions of the brand folder and every unpacked file those without
// the execute bits: the modes stored in a package (world-writable, executable) never reach the library.
bool takeBrandPermissions(const QString& folder, QFileDevice::Permissions folderPermissions)
{
    const QFileDevice::Permissions filePermissions = folderPermissions
                                                     & ~(QFileDevice::ExeOwner | QFileDevice::ExeUser
                                                         | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    bool all = QFile::setPermissions(folder, folderPermissions);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        all = QFile::setPermissions(entry.filePath(), entry.isDir() ? folderPermissions : filePermissions) && all;
    }
    return all;
}

bool hasPackagedModels(const QString& folder, const QString& robotType)
{
    return !getValidModelFolders(QDir(folder)).isEmpty()
           || QDir(folder).entryList(kListing).contains(modelArchiveFileName(robotType), Qt::CaseInsensitive);
}

// Removes a replaced resource folder; a symbolic link is removed itself, never what it points to.
void removeReplaced(const QString& path)
{
    if (QFileInfo(path).isSymLink())
        QFile::remove(path);
    else
        QDir(path).removeRecursively();
}

// Moves the complete staging folder to the resource folder. The old resource folder is first renamed
// aside, so that it can be put back when the staging folder does not move; it is removed only after the
// swap. Both renames stay inside the brand folder, one file system.
bool swapIn(const QString& staging, const QString& resourceFolder)
{
    const QFileInfo old(resourceFolder);
    if (!old.exists() && !old.isSymLink())
        return QDir().rename(staging, resourceFolder);
    const QString aside = old.absolutePath() + QStringLiteral("/.") + old.fileName() + QStringLiteral("-replaced-")
                          + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!QDir().rename(resourceFolder, aside))
        return false;
    if (!QDir().rename(staging, resourceFolder)) {
        if (!QDir().rename(aside, resourceFolder))
            qWarning().noquote() << "The replaced robot folder could not be put back; it is kept as" << aside;
        return false;
    }
    removeReplaced(aside);
    return true;
}

// Unpacks the checked zip into a staging folder beside the robot's resource folder and swaps it in. The
// staging folder is gone when this returns, whatever the outcome.
bool unpackAndSwapIn(QBuffer& zipDevice, const QString& robotType, QString& error)
{
    const QString brandFolder = robotBrandDir(robotType);
    QString resourceFolder = robotResourceDir(robotType);
    resourceFolder.chop(1);
    const QString installFailure = tr("failed to install the robot package");
    QTemporaryDir staging(brandFolder + QLatin1Char('.') + robotType + QStringLiteral("-install-XXXXXX"));
    if (!staging.isValid()) {
        error = installFailure;
        return false;
    }
    if (JlCompress::extractDir(&zipDevice, staging.path()).isEmpty() || !staysInside(staging.path())
        || !hasPackagedModels(staging.path(), robotType)) {
        error = parseFailure();
        return false;
    }
    // QTemporaryDir makes its folder private to the user; a resource folder is as open as its brand folder.
    if (!takeBrandPermissions(staging.path(), QFileInfo(brandFolder).permissions())
        || !swapIn(staging.path(), resourceFolder)) {
        error = installFailure;
        return false;
    }
    staging.setAutoRemove(false);
    return true;
}

bool installChecked(QBuffer& zipDevice, const QString& robotType, QString& error)
{
    const QString brandFolder = robotBrandDir(robotType);
    const bool newBrand = !QFileInfo::exists(brandFolder);
    if (!QDir().mkpath(brandFolder)) {
        error = tr("failed to install the robot package");
        return false;
    }
    if (!unpackAndSwapIn(zipDevice, robotType, error)) {
        if (newBrand)
            QDir().rmdir(brandFolder);
        return false;
    }
    forgetCachedModelArchive();
    return true;
}

} // namespace

QStringList packRobot(const QString& robotType, const QString& destinationFolder, QString& error)
{
    error.clear();
    const QString resourceFolder = robotResourceDir(robotType);
    if (resourceFolder.isEmpty() || !QFileInfo::exists(resourceFolder)) {
        error = tr("the resource directory does not exist");
        return {};
    }
    const QStringList listing = QDir(resourceFolder).entryList(kListing);
    if (!hasPackagedModels(resourceFolder, robotType)
        || !listing.contains(algoJsonFileName(robotType), Qt::CaseInsensitive)) {
        error = tr("the resource files are incomplete");
        return {};
    }

    const QTemporaryDir work;
    const QString content = work.path() + QStringLiteral("/content/");
    const QString packFailure = tr("failed to pack the resource folder");
    if (!work.isValid() || !QDir().mkpath(content)) {
        error = packFailure;
        return {};
    }
    const QString archive = modelArchiveFileName(robotType);
    if (isRobotEncrypted(robotType)) {
        if (!QFile::copy(resourceFolder + archive, content + archive)) {
            error = packFailure;
            return {};
        }
    } else if (!writeModelArchive(resourceFolder, content + archive, error)) {
        // Written straight into the package's folder: a robot kept in plain form stays so untouched.
        return {};
    }
    const QString profile = profileJsonFileName(robotType);
    const QString preview = compressedPreviewFileName(robotType);
    const bool gathered = QFile::copy(resourceFolder + algoJsonFileName(robotType), content + algoJsonFileName(robotType))
                          && (!QFile::exists(resourceFolder + profile)
                              || QFile::copy(resourceFolder + profile, content + profile))
                          && (!QFile::exists(resourceFolder + preview)
                              || QFile::copy(resourceFolder + preview, content + previewFileName(robotType)));
    const QString zipPath = work.path() + QStringLiteral("/package.zip");
    if (!gathered || !JlCompress::compressDir(zipPath, content, true)) {
        error = packFailure;
        return {};
    }
    const QByteArray zip = readFile(zipPath, true);
    if (zip.isEmpty()) {
        error = packFailure;
        return {};
    }
    const QString packagePath = QDir(destinationFolder).filePath(robotType.toLower() + kRobotPackageSuffix);
    if (!saveFile(packagePath, QByteArray(kPackagePrefixBytes, '\0') + zip, false)) {
        error = tr("failed to save the package file");
        return {};
    }
    return QDir(content).entryList(kListing);
}

bool installRobotPackage(const QString& packagePath, QString& error)
{
    error.clear();
    if (!packagePath.endsWith(kRobotPackageSuffix, Qt::CaseInsensitive)) {
        error = tr("the chosen file is not a robot package file");
        return false;
    }
    // Only a regular file of bounded size is read: a pipe or device could block, a huge file fill memory.
    const QFileInfo file(packagePath);
    if (file.exists() && (!file.isFile() || file.size() > kMaxZipContentBytes + kPackagePrefixBytes)) {
        error = parseFailure();
        return false;
    }
    QString readError;
    const QByteArray package = readFile(packagePath, false, &readError);
    if (!readError.isEmpty()) {
        error.swap(readError);
        return false;
    }

    QByteArray zipBytes = packageZip(package);
    QBuffer buffer(&zipBytes);
    std::optional<QList<QuaZipFileInfo64>> entries;
    {
        QuaZip zip(&buffer);
        if (zip.open(QuaZip::mdUnzip))
            entries = checkedZipEntries(zip);
    }
    const QString robotType = entries ? robotTypeOfEntries(*entries) : QString();
    if (robotType.isEmpty() || file.baseName().compare(robotType, Qt::CaseInsensitive) != 0) {
        error = parseFailure();
        return false;
    }
    return installChecked(buffer, robotType, error);
}

QString peekRobotTypeInPackage(const QString& packagePath)
{
    const QFileInfo file(packagePath);
    if (!file.isFile() || file.size() > kMaxZipContentBytes + kPackagePrefixBytes)
        return {};
    const QByteArray package = readFile(packagePath, false);
    QByteArray zipBytes = packageZip(package);
    QBuffer buffer(&zipBytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip))
        return {};
    const QList<QuaZipFileInfo64> entries = zip.getFileInfoList64();
    zip.close();
    return robotTypeOfEntries(entries);
}

} // namespace orvo
