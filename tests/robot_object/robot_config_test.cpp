/*
 * Constructs RobotConfig from a robot type string and checks which fields are filled when the
 * resource files are complete, partial or broken. The constructor does all the loading, so a test
 * first writes or removes files through TemporaryRobotLibrary and only then builds the
 * configuration. Reading goes in stages: the model, the home joints, then the limits and brand
 * entries. A failure stops at its stage, which shows in the later fields keeping their initial
 * values, while errorDesc says which resource was at fault.
 */
#include <orvo/robot_config.h>

#include <cmath>
#include <memory>

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <orvo/joint_units.h>
#include <orvo/robot_kinematics.h>
#include <orvo/robot_resource_loading_result.h>

#include "support/message_recorder.h"
#include "support/qt_printers.h"
#include "support/temporary_robot_library.h"

namespace orvo {
namespace {

// Expected joint speed and acceleration when the profile gives no usable value. It is compared
// with exact equality, so it has to be the very same double that loading yields.
constexpr double kTwoTurnsPerSecond = 4.0 * M_PI; // 720 degrees per second in radians

const QString kKuka = QStringLiteral("kuka_kr6r900sixx");
const QString kAbb = QStringLiteral("abb_irb120");
const QString kFanuc = QStringLiteral("fanuc_lrmate200id");

// Going through toErrorDesc keeps the message wording out of the tests: they name the failure type
// and the robot, and a reworded text needs no change here.
ErrorDesc errorOf(RobotResourceLoadingResult::Type type, const QString& robotType)
{
    return RobotResourceLoadingResult{type, robotType}.toErrorDesc();
}

// Only the two texts are compared. They differ by failure type and robot, so this is how the tests
// tell one failure from another.
void expectSameError(const ErrorDesc& actual, const ErrorDesc& expected)
{
    EXPECT_EQ(actual.title, expected.title);
    EXPECT_EQ(actual.solution, expected.solution);
}

// Lets expectations be written in degrees while RobotConfig stores radians: -90 becomes -pi/2. The
// list may hold at most seven values, the capacity of Jps.
Jps degrees(std::initializer_list<double> values)
{
    Jps jps;
    for (double v : values)
        jps.push_back(degToRad(v));
    return jps;
}

/// Nothing after the model was read: the state of a configuration whose loading stopped early.
void expectNothingButModelRead(const RobotConfig& config)
{
    // Zero means untouched here, not a default. Loading that reaches the limits without finding
    // any gives non-zero values instead, such as 4.0 for maxTcpAcc.
    EXPECT_EQ(config.maxTcpVel, 0.0);
    EXPECT_EQ(config.maxTcpAcc, 0.0);
    EXPECT_EQ(config.maxJointVel, 0.0);
    EXPECT_EQ(config.maxJointAcc, 0.0);
    EXPECT_FALSE(config.robotAbility.hasAbility(0xFFFFFFFF));
    // The range (0, -1) is the initial state. An absent brand entry gives (0, 0), so this value
    // proves that the brand files were not evaluated at all.
    EXPECT_EQ(config.digitalInRange, DigitalRange(0, -1));
    EXPECT_EQ(config.digitalOutRange, DigitalRange(0, -1));
    EXPECT_TRUE(config.eulerAnglesConvention.isEmpty());
}

TEST(RobotConfig, LoadsSampleRobotsWithProfilesAndBrandEntries)
{
    // Joint speeds are listed in degrees and converted at the comparison. The digitalIn column
    // serves the output range as well, because the two ranges agree for these three robots.
    const struct
    {
        QString type;
        Jps home;
        double tcpVel;
        double jointVelDeg;
        unsigned int ability;
        DigitalRange digitalIn;
        const char* convention;
    } cases[] = {
        {kKuka, degrees({0, -90, 90, 0, 0, 0}), 2.0, 360, 0x80000, {1, 16}, "ZYX"},
        {kAbb, degrees({0, 0, 0, 0, 30, 0}), 1.5, 250, 0x20000, {0, 15}, "ZYX"},
        {kFanuc, degrees({0, 0, 0, 0, -90, 0}), 2.0, 360, 0x10, {1, 8}, "XYZ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        const RobotConfig config(c.type);
        // This and the next check must be ASSERTs: the model pointer is dereferenced further down,
        // and a failed load would leave it null.
        ASSERT_FALSE(config.errorDesc.isError()) << config.errorDesc.title.toStdString();
        ASSERT_TRUE(config.kinematics);
        EXPECT_EQ(config.robotType, c.type);
        EXPECT_TRUE(config.homeJps.isApprox(c.home, 1e-15));
        EXPECT_EQ(config.maxTcpVel, c.tcpVel);
        EXPECT_EQ(config.maxJointVel, degToRad(c.jointVelDeg));
        EXPECT_EQ(config.maxTcpAcc, 4.0);
        // The model carries the configuration's motion limits.
        EXPECT_EQ(config.kinematics->maxTcpVel, config.maxTcpVel);
        EXPECT_EQ(config.kinematics->maxTcpAcc, config.maxTcpAcc);
        EXPECT_EQ(config.kinematics->maxJointVel, config.maxJointVel);
        EXPECT_EQ(config.kinematics->maxJointAcc, config.maxJointAcc);
        EXPECT_TRUE(config.robotAbility.hasAbility(c.ability));
        EXPECT_EQ(config.digitalInRange, c.digitalIn);
        EXPECT_EQ(config.digitalOutRange, c.digitalIn);
        EXPECT_EQ(config.eulerAnglesConvention, QString::fromUtf8(c.convention));
    }
}

TEST(RobotConfig, ProfileWithoutLimitsTakesDefaults)
{
    test::TemporaryRobotLibrary library;
    QJsonObject algo = test::TemporaryRobotLibrary::sampleAlgo(kKuka);
    QJsonArray dh = algo.value("dh").toArray();
    // Element 2 comes back as upperArmLength(). With 0.6 the derived TCP speed is 3 * 0.6 * 2 =
    // 3.6, which cannot be confused with the sample profile's 2.0.
    dh[2] = 0.6; // upper-arm length
    algo.insert("dh", dh);
    library.writeAlgo(kKuka, algo);
    // The new profile holds nothing but home joints, so all four limits have to come from
    // defaults.
    library.writeProfile(kKuka, QJsonObject{{"home_jps", QJsonArray{0, -90, 90, 0, 90, 0}}});

    const RobotConfig config(kKuka);
    ASSERT_FALSE(config.errorDesc.isError());
    EXPECT_EQ(config.kinematics->upperArmLength(), 0.6);
    EXPECT_DOUBLE_EQ(config.maxTcpVel, 3.6); // 3 upper-arm lengths per second, doubled for a spherical wrist
    EXPECT_EQ(config.maxTcpAcc, 4.0);
    EXPECT_EQ(config.maxJointVel, kTwoTurnsPerSecond);
    EXPECT_EQ(config.maxJointAcc, kTwoTurnsPerSecond);
    EXPECT_TRUE(config.homeJps.isApprox(degrees({0, -90, 90, 0, 90, 0}), 1e-15));
}

TEST(RobotConfig, LimitOfWrongTypeCountsAsAbsentButTcpSpeedReadsFour)
{
    test::TemporaryRobotLibrary library;
    // Three limits have a type that is not a number, and the fourth is valid. Its 90 degrees must
    // still arrive as pi/2, so a bad entry does not spoil its neighbours.
    library.writeProfile(kKuka, QJsonObject{{"max_tcp_vel", "fast"}, {"max_tcp_acc", QJsonArray{1}},
                                            {"max_joint_vel", true}, {"max_joint_acc", 90}});
    const RobotConfig config(kKuka);
    ASSERT_FALSE(config.errorDesc.isError());
    // A max_tcp_vel that is present but not a number skips the upper-arm formula used for an
    // absent one and reads 4.0.
    EXPECT_EQ(config.maxTcpVel, 4.0);
    EXPECT_EQ(config.maxTcpAcc, 4.0);
    EXPECT_EQ(config.maxJointVel, kTwoTurnsPerSecond);
    EXPECT_EQ(config.maxJointAcc, degToRad(90.0));
}

TEST(RobotConfig, MissingProfileAndBrandFilesAreNoFailure)
{
    test::TemporaryRobotLibrary library;
    // The profile lies in the robot's own folder, the two brand files in the library root shared
    // by all robots.
    QFile::remove(library.robotDir(kKuka) + kKuka + "_profile.json");
    QFile::remove(library.root() + "robot_master_control_abilities.json");
    QFile::remove(library.root() + "robot_euler_angles_convention.json");
    const RobotConfig config(kKuka);
    EXPECT_FALSE(config.errorDesc.isError());
    // Without a profile the home position is one zero for each of the model's six joints. An
    // unparsable profile leaves homeJps empty instead.
    EXPECT_EQ(config.homeJps, Jps(6, 0.0));
    EXPECT_EQ(config.maxJointVel, kTwoTurnsPerSecond);
    EXPECT_FALSE(config.robotAbility.hasAbility(0xFFFFFFFF));
    // Read from an empty brand entry: no elements, so zeros.
    EXPECT_EQ(config.digitalInRange, DigitalRange(0, 0));
    EXPECT_EQ(config.digitalOutRange, DigitalRange(0, 0));
    EXPECT_TRUE(config.eulerAnglesConvention.isEmpty());
}

TEST(RobotConfig, BrandEntryWithoutOutRangeGivesZeros)
{
    test::TemporaryRobotLibrary library;
    // The entry is keyed by brand, "KUKA", not by robot type. It has a one-element input range and
    // no output range.
    library.writeFile("robot_master_control_abilities.json",
                      QJsonDocument(QJsonObject{{"KUKA", QJsonObject{{"default_digital_in_range", QJsonArray{3}},
                                                                     {"get_tcp", true}}}})
                          .toJson());
    const RobotConfig config(kKuka);
    // Elements that are missing read as zero: [3] becomes (3, 0), and an absent array becomes (0,
    // 0).
    EXPECT_EQ(config.digitalInRange, DigitalRange(3, 0));
    EXPECT_EQ(config.digitalOutRange, DigitalRange(0, 0));
    EXPECT_TRUE(config.robotAbility.hasAbility(0x800));
}

TEST(RobotConfig, HomeJpsOfWrongCountIsProfileFailure)
{
    test::TemporaryRobotLibrary library;
    // One value short for a six-joint model. The valid max_tcp_vel beside it must not be read
    // either, which the check for 0.0 below confirms.
    const QJsonArray fiveValues{0, -90, 90, 0, 90};
    library.writeProfile(kKuka, QJsonObject{{"home_jps", fiveValues}, {"max_tcp_vel", 1.0}});
    test::MessageRecorder recorder;
    const RobotConfig config(kKuka);
    expectSameError(config.errorDesc, errorOf(RobotResourceLoadingResult::Type::ProfileParseFailed, kKuka));
    // The model was loaded before the profile was opened, so it stays available despite the error.
    EXPECT_TRUE(config.kinematics);
    EXPECT_EQ(config.homeJps, Jps(6, 0.0));
    expectNothingButModelRead(config);

    ASSERT_EQ(recorder.messages().size(), 1);
    EXPECT_EQ(recorder.messages()[0].type, QtCriticalMsg);
    EXPECT_EQ(recorder.messages()[0].text,
              QStringLiteral("\"Read home jps error:\" QJsonValue(array, QJsonArray([0,-90,90,0,90]))"));
}

TEST(RobotConfig, HomeJpsOfMoreThanSevenValuesIsProfileFailure)
{
    test::TemporaryRobotLibrary library;
    // Eight values exceed the capacity of Jps, so they cannot be stored first and counted
    // afterwards. The outcome still has to be the ordinary profile failure.
    library.writeProfile(kKuka, QJsonObject{{"home_jps", QJsonArray{0, 0, 0, 0, 0, 0, 0, 0}}});
    test::MessageRecorder recorder;
    const RobotConfig config(kKuka);
    expectSameError(config.errorDesc, errorOf(RobotResourceLoadingResult::Type::ProfileParseFailed, kKuka));
    EXPECT_EQ(config.homeJps, Jps(6, 0.0));
}

TEST(RobotConfig, ProfileThatIsNotJsonIsProfileFailure)
{
    test::TemporaryRobotLibrary library;
    // writeFile takes a path relative to the library root, so mid() cuts the root off the front of
    // robotDir's result. The content is JSON that breaks off inside an array.
    library.writeFile(library.robotDir(kKuka).mid(library.root().size()) + kKuka + "_profile.json", "{ \"home_jps\": [");
    const RobotConfig config(kKuka);
    expectSameError(config.errorDesc, errorOf(RobotResourceLoadingResult::Type::ProfileParseFailed, kKuka));
    // Empty rather than six zeros: loading stopped before any home joints were assigned.
    EXPECT_TRUE(config.homeJps.empty());
    expectNothingButModelRead(config);
}

TEST(RobotConfig, LoadsNonAsciiTypesLikeTheModelFactory)
{
    // Both roads take the type as UTF-8: a type that loads through one loads through the other.
    test::TemporaryRobotLibrary library;
    // The first letter exists in Latin-1 and the second does not, so a conversion through Latin-1
    // at either place would garble at least one of the names.
    for (const QString& type : {QStringLiteral("kuka_kr6\u00e4"), QStringLiteral("kuka_kr6\u03a9")}) {
        SCOPED_TRACE(type.toStdString());
        library.writeAlgo(type, test::TemporaryRobotLibrary::sampleAlgo(kKuka));
        ErrorDesc error;
        const std::unique_ptr<RobotKinematics> model(RobotKinematics::create(type.toStdString(), error));
        ASSERT_NE(model, nullptr);
        const RobotConfig config(type);
        EXPECT_FALSE(config.errorDesc.isError());
        ASSERT_NE(config.kinematics, nullptr);
        EXPECT_EQ(config.kinematics->robotType(), model->robotType());
    }
}

TEST(RobotConfig, UnknownRobotHasNoModel)
{
    const QString type = QStringLiteral("nobody_r1");
    const RobotConfig config(type);
    expectSameError(config.errorDesc, errorOf(RobotResourceLoadingResult::Type::RobotNotFound, type));
    EXPECT_FALSE(config.kinematics);
    EXPECT_TRUE(config.homeJps.empty());
    expectNothingButModelRead(config);
}

TEST(RobotConfig, BrokenParameterFileIsAnErrorNotAnException)
{
    test::TemporaryRobotLibrary library;
    QJsonObject algo = test::TemporaryRobotLibrary::sampleAlgo(kKuka);
    // Eight limits on each side are more than the seven joints a joint vector can hold.
    algo.insert("min_limits", QJsonArray{-1, -1, -1, -1, -1, -1, -1, -1});
    algo.insert("max_limits", QJsonArray{1, 1, 1, 1, 1, 1, 1, 1});
    library.writeAlgo(kKuka, algo);
    // Held by pointer so that construction can happen inside ASSERT_NO_THROW and the result still
    // be examined after it.
    std::unique_ptr<RobotConfig> config;
    ASSERT_NO_THROW(config = std::make_unique<RobotConfig>(kKuka));
    expectSameError(config->errorDesc, errorOf(RobotResourceLoadingResult::Type::AlgoFileParseFailed, kKuka));
    EXPECT_FALSE(config->kinematics);

    // Joint vectors hold at most seven values: the reader's refusal of nine mastering values must not leave
    // the constructor as an exception.
    algo = test::TemporaryRobotLibrary::sampleAlgo(kKuka);
    algo.insert("mastering_joints", QJsonArray{0, 0, 0, 0, 0, 0, 0, 0, 0});
    library.writeAlgo(kKuka, algo);
    ASSERT_NO_THROW(config = std::make_unique<RobotConfig>(kKuka));
    expectSameError(config->errorDesc, errorOf(RobotResourceLoadingResult::Type::AlgoFileParseFailed, kKuka));
    EXPECT_FALSE(config->kinematics);
}

TEST(RobotConfig, TypeWithCapitalsReadsProfileFromItsOwnFolder)
{
    // The folder keeps the type's letter case, the file names are lower case; the model, the home joints
    // and the limits must all come from this one folder.
    test::TemporaryRobotLibrary library(false);
    const QString type = QStringLiteral("Kuka_KR6");
    library.writeAlgo(type, test::TemporaryRobotLibrary::sampleAlgo(kKuka));
    // Both values differ from the sample profile and from the defaults, so reading the wrong
    // folder, or no profile, would be noticed.
    library.writeProfile(type, QJsonObject{{"home_jps", QJsonArray{10, -80, 80, 0, 45, 0}}, {"max_tcp_vel", 1.25}});
    const RobotConfig config(type);
    ASSERT_FALSE(config.errorDesc.isError()) << config.errorDesc.title.toStdString();
    EXPECT_TRUE(config.homeJps.isApprox(degrees({10, -80, 80, 0, 45, 0}), 1e-15));
    EXPECT_EQ(config.maxTcpVel, 1.25);
}

TEST(RobotConfig, CopiesShareTheModel)
{
    const RobotConfig config(kKuka);
    const RobotConfig copy(config);
    EXPECT_EQ(copy.kinematics.get(), config.kinematics.get());
    // Two owners, the original and the copy: nothing else keeps a reference to the model after
    // loading.
    EXPECT_EQ(config.kinematics.use_count(), 2);
    EXPECT_EQ(copy.homeJps, config.homeJps);
    EXPECT_EQ(copy.eulerAnglesConvention, config.eulerAnglesConvention);
}

} // namespace
} // namespace orvo
