/*
 * Tests the file side of the robot library: how a type name becomes folder and file names, and how
 * parameter and profile files are read from there. Names are checked before a path is built, and
 * the readers report each kind of failure through an ErrorDesc that they leave alone on success. A
 * missing profile is not an error, whereas a missing parameter file is. Most tests create their
 * own TemporaryRobotLibrary and fill it step by step, so the order of writing and reading matters.
 */
#include <orvo/robot_resources.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <orvo/robot_resource_loading_result.h>
#include <orvo_app_util/app_keys.h>
#include <orvo_app_util/robot_resource_path.h>
#include <orvo_util/logging.h>

#include <gtest/gtest.h>

#include "robot_library/robot_resource_files.h"
#include "support/temporary_robot_library.h"

namespace orvo {
namespace {

using Type = RobotResourceLoadingResult::Type;

// Takes the wanted texts from the result class itself, so these tests check which kind is reported
// and not its wording.
ErrorDesc expected(Type type, const QString& robotType)
{
    return RobotResourceLoadingResult{type, robotType}.toErrorDesc();
}

void expectError(const ErrorDesc& actual, const ErrorDesc& wanted)
{
    EXPECT_EQ(actual.title, wanted.title);
    EXPECT_EQ(actual.solution, wanted.solution);
}

// The brand is the part before the first underscore and keeps its capitals like the type folder.
// Only file names are put in lower case, which matters on file systems that tell the two apart.
TEST(RobotResourceFiles, FolderKeepsTheCaseAndFileNamesUseLowerCase)
{
    const test::TemporaryRobotLibrary library(false);
    const QString type = QStringLiteral("KUKA_KR6_R900");
    EXPECT_EQ(robotBrandDir(type), library.root() + "KUKA/");
    EXPECT_EQ(robotResourceDir(type), library.root() + "KUKA/KUKA_KR6_R900/");
    EXPECT_EQ(algoJsonFileName(type), "kuka_kr6_r900_algo.json");
    EXPECT_EQ(profileJsonFileName(type), "kuka_kr6_r900_profile.json");
    EXPECT_EQ(previewFileName(type), "kuka_kr6_r900_preview.png");
    EXPECT_EQ(compressedPreviewFileName(type), "kuka_kr6_r900_preview_compress.png");
    EXPECT_EQ(modelArchiveFileName(type), "kuka_kr6_r900.3dpkg");
    EXPECT_EQ(kAlgoJsonSuffix, "_algo.json");
}

// Building a path and being a valid type name are separate questions. Without an underscore the
// whole name serves as the brand, giving irb120/irb120/, yet the name is not valid. A valid one
// needs text on both sides of the first underscore.
TEST(RobotResourceFiles, TypeNamesSplitAtTheFirstUnderscore)
{
    const test::TemporaryRobotLibrary library(false);
    EXPECT_EQ(robotResourceDir("irb120"), library.root() + "irb120/irb120/");
    EXPECT_FALSE(isValidRobotTypeName("irb120"));
    EXPECT_FALSE(isValidRobotTypeName("_irb120"));
    EXPECT_FALSE(isValidRobotTypeName("abb_"));
    EXPECT_TRUE(isValidRobotTypeName("abb_irb_120"));
    EXPECT_EQ(robotBrand("abb_irb_120"), "abb");
    EXPECT_EQ(robotBrandDir("abb_irb_120"), library.root() + "abb/");
}

TEST(RobotResourceFiles, UnsafeNamesBuildNoPath)
{
    const test::TemporaryRobotLibrary library(false);
    // Covers separators of both kinds, a drive colon, control characters and double dots at any
    // place, even where they form no path step, as in "abb_x..". The zero character is added
    // separately because a literal would end there.
    const QString names[] = {"",         ".",         "..",         "../../x_y", "abb/../x_y", "abb_x/y",
                             "abb\\x_y", "c:_x",      "/abs_x",     "abb_x\n",   "abb_\x01x",  QString("abb_x") + QChar(0),
                             "abb_x..",  "..abb_x"};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(isSafeResourceName(name));
        EXPECT_TRUE(robotResourceDir(name).isEmpty());
        EXPECT_TRUE(robotBrandDir(name).isEmpty());
    }
    // Single dots and blanks stay allowed; only the double dot is refused.
    for (const char* name : {"abb_irb120", "KUKA_KR 6 R900", "a.b_c.d"})
        EXPECT_TRUE(isSafeResourceName(name)) << name;
}

TEST(ReadRobotAlgoParams, NamesThatLeaveTheLibraryReadAsRobotNotFound)
{
    const test::TemporaryRobotLibrary library(false);
    // With the root at <tmp>/root/, the unchecked type "../x_y" would name the folder <tmp>/root/../x/../x_y/
    // and the file "../x_y_algo.json" in it: <tmp>/x_y_algo.json, outside the library.
    QDir(library.root()).mkpath("root");
    // The folders on the way have to exist, since the system follows <tmp>/root/../x/../x_y only
    // through real ones. Without them the test would pass even if names went unchecked.
    QDir(library.root()).mkpath("x");
    QDir(library.root()).mkpath("x_y");
    library.writeFile("x_y_algo.json", R"({"algo_type": "SphericalWrist_SixAxis"})");
    library.writeFile("x_y_profile.json", R"({"home_jps": [0, 0, 0, 0, 0, 0]})");
    // The path steps back out of x_y, so the archive lies beside that folder as <tmp>/x_y.3dpkg.
    library.writeFile("x_y/../x_y.3dpkg", "x");
    // From here on the library is <tmp>/root, which puts everything written above outside of it.
    setRobotResourcePath(library.root() + "root");
    for (const QString type : {"../x_y", "..\\x_y", "x/../../x_y"}) {
        SCOPED_TRACE(type.toStdString());
        ErrorDesc error;
        EXPECT_TRUE(readRobotAlgoParams(type, error).isEmpty());
        expectError(error, expected(Type::RobotNotFound, type));
        ErrorDesc profileError;
        // Unlike the parameter reader, the profile reader reports no error for such a name; it
        // just returns an empty object.
        EXPECT_TRUE(readRobotProfile(type, profileError).isEmpty());
        EXPECT_FALSE(profileError.isError());
        EXPECT_FALSE(isRobotEncrypted(type));
    }
}

// Goes through the stages in the order the reader meets them: no folder gives RobotNotFound, a
// folder without the file AlgoFileNotFound, and a file with unusable content AlgoFileParseFailed.
TEST(ReadRobotAlgoParams, ReportsEachMissingOrBrokenPiece)
{
    const test::TemporaryRobotLibrary library(false);
    {
        ErrorDesc error;
        EXPECT_TRUE(readRobotAlgoParams("abb_none", error).isEmpty());
        expectError(error, expected(Type::RobotNotFound, "abb_none"));
    }
    QDir(library.root()).mkpath("Abb/Abb_Empty");
    {
        ErrorDesc error;
        EXPECT_TRUE(readRobotAlgoParams("Abb_Empty", error).isEmpty());
        expectError(error, expected(Type::AlgoFileNotFound, "Abb_Empty"));
        EXPECT_TRUE(error.title.contains("abb_empty_algo.json"));
        // The same folder without a profile is no error for the profile reader.
        ErrorDesc profileError;
        EXPECT_TRUE(readRobotProfile("Abb_Empty", profileError).isEmpty());
        EXPECT_FALSE(profileError.isError());
    }
    // Broken or missing text, and valid JSON whose top level is no object.
    for (const char* bytes : {"{ not json", "[1, 2", "", "[1, 2]", "[{\"algo_type\": \"SphericalWrist_SixAxis\"}]"}) {
        SCOPED_TRACE(bytes);
        // Each round overwrites both files with the same bytes, so the two readers are compared on
        // equal input. An empty profile file is an error, although a missing one is not.
        library.writeFile("Abb/Abb_Empty/abb_empty_algo.json", bytes);
        library.writeFile("Abb/Abb_Empty/abb_empty_profile.json", bytes);
        ErrorDesc error;
        EXPECT_TRUE(readRobotAlgoParams("Abb_Empty", error).isEmpty());
        expectError(error, expected(Type::AlgoFileParseFailed, "Abb_Empty"));
        ErrorDesc profileError;
        EXPECT_TRUE(readRobotProfile("Abb_Empty", profileError).isEmpty());
        expectError(profileError, expected(Type::ProfileParseFailed, "Abb_Empty"));
    }
}

// Opening a FIFO for reading waits for a writer, and /dev/zero never ends, so a reader without
// this check would hang here instead of failing.
TEST(ReadRobotAlgoParams, SpecialFilesReadAsUnparsable)
{
    // A FIFO or a link to a device in place of a parameter file is refused at once, never read.
    const test::TemporaryRobotLibrary library(false);
    QDir(library.root()).mkpath("Abb/Abb_Fifo");
    QDir(library.root()).mkpath("Abb/Abb_Zero");
    const QString fifo = library.robotDir("Abb_Fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo + "abb_fifo_algo.json").constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo + "abb_fifo_profile.json").constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", library.robotDir("Abb_Zero") + "abb_zero_algo.json"));
    for (const char* type : {"Abb_Fifo", "Abb_Zero"}) {
        SCOPED_TRACE(type);
        ErrorDesc error;
        EXPECT_TRUE(readRobotAlgoParams(type, error).isEmpty());
        expectError(error, expected(Type::AlgoFileParseFailed, type));
    }
    // Only the FIFO robot has a profile entry. For Abb_Zero the file is missing, which the profile
    // reader does not count as an error.
    ErrorDesc profileError;
    EXPECT_TRUE(readRobotProfile("Abb_Fifo", profileError).isEmpty());
    expectError(profileError, expected(Type::ProfileParseFailed, "Abb_Fifo"));
}

TEST(ReadRobotAlgoParams, ReadsTheFileAnewOnEveryCallAndLeavesTheErrorOnSuccess)
{
    const test::TemporaryRobotLibrary library(false);
    library.writeAlgo("abb_a", QJsonObject{{"algo_type", "first"}});
    library.writeProfile("abb_a", QJsonObject{{"max_tcp_vel", 1.5}});
    // Starts with a text in place to show that a successful read does not touch the error. Callers
    // therefore have to pass a fresh one if they want to judge a single call.
    ErrorDesc error("kept", "kept");
    EXPECT_EQ(readRobotAlgoParams("abb_a", error).value("algo_type").toString(), "first");
    EXPECT_EQ(error.title, "kept");
    // Replaces the file between two calls; a cached first result would still say "first".
    library.writeAlgo("abb_a", QJsonObject{{"algo_type", "second"}});
    EXPECT_EQ(readRobotAlgoParams("abb_a", error).value("algo_type").toString(), "second");
    ErrorDesc profileError;
    EXPECT_EQ(readRobotProfile("abb_a", profileError).value("max_tcp_vel").toDouble(), 1.5);
    EXPECT_FALSE(profileError.isError());
}

TEST(ReadRobotAlgoParams, ReadsEverySampleRobot)
{
    for (const QString type : {"kuka_kr6r900sixx", "abb_irb120", "fanuc_lrmate200id", "abb_irb6660"}) {
        SCOPED_TRACE(type.toStdString());
        ErrorDesc error;
        EXPECT_FALSE(readRobotAlgoParams(type, error).value(json_keys::algo_type).toString().isEmpty());
        // Both reads share one error object. That works because success leaves it alone, so the
        // check at the end covers both calls.
        EXPECT_TRUE(readRobotProfile(type, error).contains("home_jps"));
        EXPECT_FALSE(error.isError());
    }
}

// An stl folder is enough by itself, and dae or obj are then listed as well if present. Without
// stl both of the others are needed: dae alone or obj alone gives an empty list.
TEST(GetValidModelFolders, NeedsStlOrBothDaeAndObj)
{
    const struct
    {
        bool stl, dae, obj;
        QStringList result;
    } table[] = {
        {true, false, false, {"stl"}},       {true, false, true, {"stl", "obj"}},
        {true, true, true, {"stl", "dae", "obj"}}, {false, true, true, {"dae", "obj"}},
        {false, true, false, {}},            {false, false, true, {}},
        {false, false, false, {}},
    };
    for (const auto& row : table) {
        // A new library for each row, so folders made for one row cannot count in the next.
        const test::TemporaryRobotLibrary library(false);
        QDir dir(library.root());
        if (row.stl)
            dir.mkdir(model::dir_names::stl);
        if (row.dae)
            dir.mkdir(model::dir_names::dae);
        if (row.obj)
            dir.mkdir(model::dir_names::obj);
        // The order is part of the check: stl before dae before obj, each as a path below the
        // given folder.
        QStringList expectedPaths;
        for (const QString& name : row.result)
            expectedPaths << dir.filePath(name);
        EXPECT_EQ(getValidModelFolders(dir), expectedPaths) << row.stl << row.dae << row.obj;
    }
}

// Only the presence of the archive counts. Its content here is a single letter, and the stl folder
// beside it does not change the answer.
TEST(IsRobotEncrypted, IsTrueAsSoonAsTheArchiveExists)
{
    const test::TemporaryRobotLibrary library(false);
    QDir(library.root()).mkpath("abb/abb_irb120/stl");
    EXPECT_FALSE(isRobotEncrypted("abb_irb120"));
    library.writeFile("abb/abb_irb120/abb_irb120.3dpkg", "x");
    EXPECT_TRUE(isRobotEncrypted("abb_irb120"));
}

TEST(RobotLibraryC, IsTheRegisteredRobotLibraryCategory)
{
    EXPECT_STREQ(robotLibraryC().categoryName(), "Robot library");
    // Two calls must give the same object, so that a change to the category's settings applies
    // wherever it is used.
    EXPECT_EQ(&robotLibraryC(), &robotLibraryC());
    EXPECT_TRUE(logging::isCategoryRegistered("Robot library"));
}

} // namespace
} // namespace orvo
