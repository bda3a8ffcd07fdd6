/*
 * Exercises the life of a robot package: packing a robot from one library, peeking at its type and
 * installing it into another. The fixture writes a plain robot into a source library, and a test
 * that installs then creates a target library, which becomes the one in use; packing therefore has
 * to happen before the target exists. Refusals are checked by comparing a digest list of the
 * library before and after the call. Package files are a four-byte zero prefix followed by a zip,
 * and the models inside form an encrypted zip of their own.
 */
#include <orvo/robot_packages.h>

#include <memory>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QUuid>

#include <orvo/robot_kinematics.h>
#include <orvo_app_util/app_keys.h>
#include <orvo_app_util/error_desc.h>

#include <gtest/gtest.h>

#include "robot_library/model_archive_reader.h"
#include "support/model_archive_probe.h"

namespace orvo {
namespace {

const QString kType = QStringLiteral("kuka_kr6r900sixx");
// Installation reports damaged, hostile and incomplete packages with this one text, so tests that
// expect it cannot tell the causes apart by the message; the trace label names the case.
const QString kParseFailure = QStringLiteral("failed to parse the robot package");

// A file that cannot be opened reads as empty bytes, so callers that must tell a missing file from
// an empty one check existence separately.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first, which lets callers name a path in a new subfolder. The ASSERT
// macros return only from this helper, so the calling test goes on after a failure.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Every entry below @p folder with a digest of its bytes (symbolic links by their target), to compare a
// library before and after a refused install.
QStringList snapshot(const QString& folder)
{
    QStringList entries;
    // Hidden entries are included so that a leftover staging folder with a leading dot is seen,
    // and system entries because Qt lists broken symbolic links only with that flag.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        // The link test must come first: isDir() follows a link, so a link to a folder would
        // otherwise be recorded as a folder and its target lost.
        const QByteArray content = entry.isSymLink() ? entry.symLinkTarget().toUtf8()
                                   : entry.isDir()   ? QByteArray("<folder>")
                                                     : readAll(entry.filePath());
        entries << QDir(folder).relativeFilePath(entry.filePath()) + " "
                       + QCryptographicHash::hash(content, QCryptographicHash::Sha1).toHex();
    }
    // The iterator promises no order, so the list is sorted to make two snapshots comparable.
    entries.sort();
    return entries;
}

QVector<test::ZipEntryProbe> packageEntries(const QString& packagePath)
{
    const QByteArray package = readAll(packagePath);
    EXPECT_EQ(package.left(4), QByteArray(4, '\0'));
    return test::readZipEntries(package.mid(4));
}

// A plain robot with models, profile and both previews in a source library; packages go to its "out" folder.
class RobotPackages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The reader keeps a decoded archive between calls. Dropping it here keeps an earlier
        // test's archive from answering for this one.
        forgetCachedModelArchive();
        files = test::writePlainRobot(source, kType, kType, {"stl", "obj"});
        source.writeProfile(kType, QJsonObject{{"home", 1}});
        // The two previews have different contents so that a test can tell which one was packed.
        // The package takes the small one, but stores it under the plain preview name.
        source.writeFile("kuka/kuka_kr6r900sixx/kuka_kr6r900sixx_preview_compress.png", "small preview");
        source.writeFile("kuka/kuka_kr6r900sixx/kuka_kr6r900sixx_preview.png", "large preview");
        // The output folder has to exist beforehand, because packing does not create it.
        QDir().mkpath(outFolder());
    }

    QString outFolder() const { return source.root() + "out"; }
    QString packagePath() const { return outFolder() + "/kuka_kr6r900sixx" + kRobotPackageSuffix; }

    // A failure is recorded but does not stop the test, and the path is returned either way. It is
    // the same path that writePackage() uses by default, so a later call of that helper replaces
    // this package.
    QString pack()
    {
        QString error;
        const QStringList names = packRobot(kType, outFolder(), error);
        EXPECT_FALSE(names.isEmpty()) << error.toStdString();
        return packagePath();
    }

    // A package file named after the robot, holding @p specs.
    QString writePackage(const QVector<test::ZipEntrySpec>& specs, const QString& name = "kuka_kr6r900sixx")
    {
        // The file name matters to the installer, which refuses a package not named after the
        // robot inside. Passing another name builds such a mismatch.
        const QString path = outFolder() + "/" + name + kRobotPackageSuffix;
        writeBytes(path, QByteArray(4, '\0') + test::makeZip(specs));
        return path;
    }

    // The entries of a valid package, to which a hostile entry is added.
    QVector<test::ZipEntrySpec> validEntries()
    {
        QString error;
        // Reads from the library in use, so this must run before a test creates its target
        // library. Encrypting leaves the archive in the robot's folder; it is read and then
        // removed, so that a later pack() again starts from a plain robot.
        EXPECT_TRUE(encryptPlainRobotResources(kType, error));
        const QString dir = source.robotDir(kType);
        const QByteArray archive = readAll(dir + "kuka_kr6r900sixx.3dpkg");
        QFile::remove(dir + "kuka_kr6r900sixx.3dpkg");
        // The order is relied on by tests that pick one entry by index: 0 is the parameter file, 1
        // the model archive.
        return {{"kuka_kr6r900sixx_algo.json", readAll(dir + "kuka_kr6r900sixx_algo.json")},
                {"kuka_kr6r900sixx.3dpkg", archive}};
    }

    // Members are constructed in this order and before SetUp(), so the key is in place by the time
    // the robot is written, and it is destroyed after the library.
    test::TestArchiveKey key;
    test::TemporaryRobotLibrary source{false};
    QVector<test::ModelFile> files;
};

TEST_F(RobotPackages, PackPeekAndInstallCarryTheRobotToAnotherLibrary)
{
    QString error;
    QStringList names = packRobot(kType, outFolder(), error);
    // Sorted because the names are later compared with the keys of a QMap and with a folder
    // listing by name, both of which come in ascending order.
    names.sort();
    EXPECT_EQ(names, QStringList({"kuka_kr6r900sixx.3dpkg", "kuka_kr6r900sixx_algo.json",
                                  "kuka_kr6r900sixx_preview.png", "kuka_kr6r900sixx_profile.json"}));
    EXPECT_TRUE(error.isEmpty());
    // The plain robot stays plain.
    EXPECT_FALSE(QFile::exists(source.robotDir(kType) + "kuka_kr6r900sixx.3dpkg"));
    EXPECT_TRUE(QFile::exists(source.robotDir(kType) + "stl/0.stl"));

    QMap<QString, QByteArray> packed;
    for (const test::ZipEntryProbe& entry : packageEntries(packagePath()))
        packed[entry.name] = entry.data;
    EXPECT_EQ(packed.keys(), names);
    EXPECT_EQ(packed["kuka_kr6r900sixx_preview.png"], "small preview");
    EXPECT_EQ(packed["kuka_kr6r900sixx_algo.json"], readAll(source.robotDir(kType) + "kuka_kr6r900sixx_algo.json"));
    // The archive is decrypted by the test support code here and not by the library's own reader,
    // which has its turn after the installation. An error that cancels out between the library's
    // writing and reading would otherwise go unnoticed.
    const QVector<test::ZipEntryProbe> models = test::readZipEntries(test::decryptWithCryptopp(packed["kuka_kr6r900sixx.3dpkg"]));
    ASSERT_EQ(models.size(), files.size());
    for (int i = 0; i < files.size(); ++i) {
        EXPECT_EQ(models[i].name, files[i].path);
        EXPECT_EQ(models[i].data, files[i].bytes);
    }
    EXPECT_EQ(peekRobotTypeInPackage(packagePath()), kType);

    // From here on the new library is the one in use, so the installation and the factory call
    // below work on it and not on the source.
    const test::TemporaryRobotLibrary target(false);
    ASSERT_TRUE(installRobotPackage(packagePath(), error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(QDir(target.robotDir(kType)).entryList(QDir::Files, QDir::Name), names);
    ErrorDesc createError;
    // Builds the robot from the installed files, which shows that the parameter file arrived
    // usable and in the place where the factory looks.
    const std::unique_ptr<RobotKinematics> robot(RobotKinematics::create(kType.toStdString(), createError));
    EXPECT_NE(robot, nullptr) << createError.title.toStdString();
    const auto entries = readModelArchiveEntries(target.robotDir(kType) + "kuka_kr6r900sixx.3dpkg");
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), files.size());
    for (int i = 0; i < files.size(); ++i)
        EXPECT_EQ((*entries)[i].data, files[i].bytes);
}

TEST_F(RobotPackages, PackingTwiceOrAnEncryptedRobotKeepsTheResourceFolder)
{
    // Packing a plain robot has to encrypt its models on the way. The snapshot shows that no
    // archive or other by-product stays behind, and the second call also meets an existing
    // package.
    const QStringList before = snapshot(source.robotDir(kType));
    pack();
    pack();
    EXPECT_EQ(snapshot(source.robotDir(kType)), before);

    QString error;
    // Now the folder holds an archive of its own. Packing must copy it byte for byte; encrypting
    // the models afresh or wrapping the archive again would change the bytes.
    ASSERT_TRUE(encryptPlainRobotResources(kType, error));
    const QByteArray archive = readAll(source.robotDir(kType) + "kuka_kr6r900sixx.3dpkg");
    pack();
    for (const test::ZipEntryProbe& entry : packageEntries(packagePath())) {
        if (entry.name.endsWith(".3dpkg")) {
            EXPECT_EQ(entry.data, archive);
        }
    }
}

TEST_F(RobotPackages, PackFailuresNameTheirCauseAndLeaveNoPackage)
{
    QString error;
    EXPECT_TRUE(packRobot("kuka_missing", outFolder(), error).isEmpty());
    EXPECT_EQ(error, "the resource directory does not exist");

    // Two halves of a robot, one with parameters but no models and one with a model but no
    // parameters. Both count as incomplete and give the same message.
    source.writeAlgo("kuka_nomodels", test::TemporaryRobotLibrary::sampleAlgo(kType));
    EXPECT_TRUE(packRobot("kuka_nomodels", outFolder(), error).isEmpty());
    EXPECT_EQ(error, "the resource files are incomplete");
    source.writeFile("kuka/kuka_noalgo/stl/0.stl", "model");
    EXPECT_TRUE(packRobot("kuka_noalgo", outFolder(), error).isEmpty());
    EXPECT_EQ(error, "the resource files are incomplete");

    // The missing output folder leads to a failure and is not created along the way, as the check
    // after it confirms.
    EXPECT_TRUE(packRobot(kType, source.root() + "no/such/folder", error).isEmpty());
    EXPECT_EQ(error, "failed to save the package file");
    EXPECT_FALSE(QFile::exists(source.root() + "no/such/folder"));

    // Clearing the key makes the encryption step fail. The robot itself is complete, so the
    // message must name the key and not the files.
    setModelArchiveKey({}, {});
    EXPECT_TRUE(packRobot(kType, outFolder(), error).isEmpty());
    EXPECT_TRUE(error.startsWith("the model archive key is not set")) << error.toStdString();
    // Also covers the earlier failures that were pointed at this folder: had one of them left a
    // partial package, the list would not be empty.
    EXPECT_EQ(QDir(outFolder()).entryList(QDir::Files), QStringList());
    EXPECT_FALSE(QFile::exists(source.robotDir(kType) + "kuka_kr6r900sixx.3dpkg"));
}

TEST_F(RobotPackages, InstallReplacesTheWholeResourceFolderAndTheCachedArchive)
{
    const QString package = pack();
    const test::TemporaryRobotLibrary target(false);
    // Gives the target an older robot with a file that the package does not contain. If the
    // installer only copied files over the old folder, this one would survive.
    target.writeFile("kuka/kuka_kr6r900sixx/old.txt", "old");
    target.writeFile("kuka/kuka_kr6r900sixx/kuka_kr6r900sixx.3dpkg",
                     test::encryptWithCryptopp(test::makeZip({{"stl/0.stl", "old model"}})));
    const QString archive = target.robotDir(kType) + "kuka_kr6r900sixx.3dpkg";
    // Reading the old archive first puts it into the cache. The path stays the same across the
    // installation, so the read after it returns the new model only if the cached copy has been
    // given up.
    ASSERT_TRUE(readModelArchiveEntries(archive));
    EXPECT_EQ(readModelArchiveEntries(archive)->front().data, "old model");
    QString error;
    ASSERT_TRUE(installRobotPackage(package, error)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(target.robotDir(kType) + "old.txt"));
    const auto entries = readModelArchiveEntries(archive);
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->front().data, files.front().bytes);
    // Nothing but the robot is left in the brand folder: no staging or replaced folder.
    EXPECT_EQ(QDir(target.root() + "kuka").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{kType});
}

TEST_F(RobotPackages, InstalledFilesTakeTheBrandFolderPermissionsNotThePackages)
{
    // Every entry stored world-writable and executable.
    const auto open = QFileDevice::Permissions(0x7777);
    QVector<test::ZipEntrySpec> entries = validEntries();
    // An entry in a subfolder, so that the permissions of a folder created during installation are
    // checked as well.
    entries.push_back({"stl/0.stl", "model"});
    for (test::ZipEntrySpec& entry : entries)
        entry.permissions = open;
    const QString package = writePackage(entries);
    const test::TemporaryRobotLibrary target(false);
    ASSERT_TRUE(QDir(target.root()).mkpath("kuka"));
    // Each hex digit holds read 4, write 2 and execute 1, for owner, user, group and others in
    // turn. Files get the brand folder's bits without execute: 0x7755 masked with 0x6666 is
    // 0x6644. Folders keep 0x7755, since they need execute to be entered.
    ASSERT_TRUE(QFile::setPermissions(target.root() + "kuka", QFileDevice::Permissions(0x7755)));
    QString error;
    ASSERT_TRUE(installRobotPackage(package, error)) << error.toStdString();
    const QString dir = target.robotDir(kType);
    for (const QString& file : {dir + "kuka_kr6r900sixx_algo.json", dir + "kuka_kr6r900sixx.3dpkg", dir + "stl/0.stl"})
        EXPECT_EQ(QFileInfo(file).permissions(), QFileDevice::Permissions(0x6644)) << file.toStdString();
    for (const QString& folder : {dir, dir + "stl"})
        EXPECT_EQ(QFileInfo(folder).permissions(), QFileDevice::Permissions(0x7755)) << folder.toStdString();
}

TEST_F(RobotPackages, RefusedPackagesWriteNothingAndKeepTheInstalledRobot)
{
    // The random part makes the name unique, so a file found there later can only come from an
    // entry of this test.
    const QString outside = QDir::tempPath() + "/orvo-evil-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QVector<test::ZipEntrySpec> valid = validEntries();
    const auto with = [&](const QVector<test::ZipEntrySpec>& extra) { return valid + extra; };
    QByteArray damaged = test::makeZip(with({{"stl/0.stl", test::modelBytes(3, 20000)}}));
    // The first match of the name is in the entry's local header, as the zip's central directory
    // comes last. The name has 9 characters, so offset 60 lies 51 bytes past its end. The
    // directory stays intact, so the entry still lists normally and fails only when unpacked.
    damaged[damaged.indexOf("stl/0.stl") + 60] = '\xff'; // inside the entry's deflate stream
    // Sound contents under a name that is not the robot's, for the renamed case below.
    const QString validPackage = writePackage(valid, "valid");
    // Kept in a subfolder so that the file name can still match the robot; otherwise the name
    // alone would cause the refusal.
    const QString damagedPackage = outFolder() + "/damaged/kuka_kr6r900sixx" + kRobotPackageSuffix;
    writeBytes(damagedPackage, QByteArray(4, '\0') + damaged);

    // Rows built with the helper are a complete package plus extra entries, so only the extras can
    // cause the refusal. The declared bomb holds one byte but claims 3 << 30, that is
    // 3,221,225,472 bytes. The last two rows instead lack a required part: one has no models, the
    // other has its parameter file inside a folder, where it does not count.
    const struct
    {
        const char* what;
        QVector<test::ZipEntrySpec> entries;
    } hostile[] = {
        {"parent entry", with({{"../../evil.txt", "x"}})},
        {"absolute entry", with({{outside, "x"}})},
        {"backslash entry", with({{"..\\evil.txt", "x"}})},
        {"drive letter", with({{"c:evil.txt", "x"}})},
        {"control character", with({{"stl/a\x01.stl", "x"}})},
        {"symbolic link", with({{"stl/link", outside.toUtf8(), true}, {"stl/link/evil.txt", "x"}})},
        {"decompression bomb", with(test::decompressionBomb("stl"))},
        {"declared bomb", with({{"stl/0.stl", "x", false, qint64(3) << 30}})},
        {"models missing", {valid[0], {"kuka_kr6r900sixx_profile.json", "{}"}}},
        {"algo file in a folder", {{"stl/kuka_kr6r900sixx_algo.json", "{}"}, valid[1]}},
    };

    // A good robot is installed first, so that a refusal has something to lose: an installer that
    // removed the old folder before checking the package would show up in the snapshot.
    const QString package = pack();
    const test::TemporaryRobotLibrary target(false);
    QString error;
    ASSERT_TRUE(installRobotPackage(package, error)) << error.toStdString();
    const QStringList installed = snapshot(target.root());
    // The snapshot covers only what lies inside the target library. The two paths outside it, the
    // absolute one and the one a level above the root, therefore need checks of their own.
    const auto expectRefused = [&](const QString& path, const QString& expectedError) {
        QString installError;
        EXPECT_FALSE(installRobotPackage(path, installError));
        EXPECT_EQ(installError, expectedError);
        EXPECT_EQ(snapshot(target.root()), installed);
        EXPECT_FALSE(QFileInfo::exists(outside));
        EXPECT_FALSE(QFileInfo::exists(target.root() + "../evil.txt"));
    };
    for (const auto& c : hostile) {
        SCOPED_TRACE(c.what);
        // Writes over the package made above, which is no longer needed once installed. The
        // default name matches the robot, so the name check cannot hide the fault in the entries.
        expectRefused(writePackage(c.entries), kParseFailure);
    }
    const QByteArray zip = test::makeZip(valid);
    const struct
    {
        const char* what;
        QByteArray bytes;
    } broken[] = {{"four zero bytes", QByteArray(4, '\0')},
                  {"truncated zip", QByteArray(4, '\0') + zip.left(zip.size() / 2)},
                  {"too short", "PK"}};
    for (const auto& c : broken) {
        SCOPED_TRACE(c.what);
        writeBytes(packagePath(), c.bytes);
        expectRefused(packagePath(), kParseFailure);
    }
    {
        // The target has no folder for this brand yet. The equal snapshot also shows that a
        // refused package does not leave an empty brand folder behind.
        SCOPED_TRACE("new brand without models");
        expectRefused(writePackage({{"fresh_x_algo.json", "{}"}, {"fresh_x_profile.json", "{}"}}, "fresh_x"),
                      kParseFailure);
    }
    {
        SCOPED_TRACE("folder");
        // The suffix is right and the path exists, but it is a folder, so testing the name or mere
        // existence is not enough.
        QDir().mkpath(outFolder() + "/folder" + kRobotPackageSuffix);
        expectRefused(outFolder() + "/folder" + kRobotPackageSuffix, kParseFailure);
    }
    {
        SCOPED_TRACE("renamed package");
        expectRefused(validPackage, kParseFailure);
    }
    {
        SCOPED_TRACE("entry that fails while unpacking");
        expectRefused(damagedPackage, kParseFailure);
    }
    {
        SCOPED_TRACE("suffix");
        // No file of this name is written, yet the message is about the suffix, so the suffix is
        // judged before the file is opened.
        expectRefused(outFolder() + "/kuka_kr6r900sixx.zip", "the chosen file is not a robot package file");
    }
    QString missingError;
    // Only a non-empty message is required here, as the exact text for a file that cannot be
    // opened is not pinned.
    EXPECT_FALSE(installRobotPackage(outFolder() + "/missing" + kRobotPackageSuffix, missingError));
    EXPECT_FALSE(missingError.isEmpty());
}

TEST_F(RobotPackages, UnwritableLibraryFailsTheInstallAndKeepsTheOldRobot)
{
    const QString package = pack();
    const test::TemporaryRobotLibrary target(false);
    QString error;
    ASSERT_TRUE(installRobotPackage(package, error));
    const QStringList installed = snapshot(target.root());
    QFile brand(target.root() + "kuka");
    // Remembered so that both ways out of the test can put the folder back as it was.
    const QFileDevice::Permissions permissions = brand.permissions();
    // Without write permission no entry can be created, renamed or removed in the brand folder,
    // which makes the replacement fail although the package itself is good.
    ASSERT_TRUE(brand.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QFile probe(target.root() + "kuka/probe");
    // Root is not bound by the permission bits, so the installation would succeed. The probe finds
    // that out by trying; the file and the permissions are then put back before the test is
    // skipped.
    const bool writable = probe.open(QIODevice::WriteOnly);
    if (writable) {
        probe.remove();
        brand.setPermissions(permissions);
        GTEST_SKIP() << "permissions do not bind this user (root)";
    }
    EXPECT_FALSE(installRobotPackage(package, error));
    EXPECT_EQ(error, "failed to install the robot package");
    // Permissions are restored before the comparison, which also lets the temporary library be
    // cleaned up. The snapshot records names and contents, not permissions.
    brand.setPermissions(permissions);
    EXPECT_EQ(snapshot(target.root()), installed);
    ErrorDesc createError;
    EXPECT_NE(std::unique_ptr<RobotKinematics>(RobotKinematics::create(kType.toStdString(), createError)), nullptr);
}

TEST_F(RobotPackages, PeekReadsTheTypeOfTheFirstTopLevelParameterFile)
{
    EXPECT_EQ(peekRobotTypeInPackage(pack()), kType);
    // Letter case is kept, so ABB_Irb comes back unchanged. The first top-level parameter file
    // decides alone: abb_algo.json gives abb, which has no model part, and the valid abb_x after
    // it is not tried. A nested file is passed over, and two dots in the type are refused.
    const struct
    {
        const char* what;
        QVector<test::ZipEntrySpec> entries;
        QString type;
    } cases[] = {
        {"nested first", {{"stl/abb_x_algo.json", "{}"}, {"ABB_Irb_algo.json", "{}"}}, "ABB_Irb"},
        {"invalid type", {{"abb_algo.json", "{}"}, {"abb_x_algo.json", "{}"}}, ""},
        {"unsafe type", {{"abb_..x_algo.json", "{}"}}, ""},
        {"no parameter file", {{"abb_x.3dpkg", "x"}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The package name matches none of the types inside. Peeking ignores that, whereas
        // installing would refuse it.
        EXPECT_EQ(peekRobotTypeInPackage(writePackage(c.entries, "peek")), c.type);
    }
    writeBytes(outFolder() + "/plain.txt", "not a package");
    // Peeking has no error argument: an unreadable or foreign file gives an empty type, just like
    // a package without a usable parameter file.
    EXPECT_EQ(peekRobotTypeInPackage(outFolder() + "/plain.txt"), "");
    EXPECT_EQ(peekRobotTypeInPackage(outFolder() + "/missing.orp"), "");
}

} // namespace
} // namespace orvo
