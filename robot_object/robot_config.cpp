/*
 * Builds the description of one robot type from its resource files: kinematics, home joints,
 * motion limits, abilities, digital ranges and Euler angle convention. The constructor runs the
 * readers in a fixed order and stops at the first reported error, leaving the reason in errorDesc
 * and the later members unread. Kinematics come first because the home joints need its joint count
 * and the speed limit may need its arm length.
 */
#include <orvo/robot_config.h>

#include <exception>

#include <QCoreApplication>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

#include <orvo_app_util/app_environment.h>
#include <orvo_app_util/app_keys.h>
#include <orvo_app_util/robot_resource_path.h>
#include <orvo_util/file_utils.h>

#include <orvo/joint_units.h>
#include <orvo/robot_kinematics.h>
#include <orvo/robot_resource_loading_result.h>
#include <orvo/robot_resources.h>

#include "convert_units.h"
#include "robot_config_keys.h"

namespace orvo {

namespace json_keys {
const QString home_jps = QStringLiteral("home_jps");
const QString max_tcp_vel = QStringLiteral("max_tcp_vel");
const QString max_tcp_acc = QStringLiteral("max_tcp_acc");
const QString max_joint_vel = QStringLiteral("max_joint_vel");
const QString max_joint_acc = QStringLiteral("max_joint_acc");
const QString default_digital_in_range = QStringLiteral("default_digital_in_range");
const QString default_digital_out_range = QStringLiteral("default_digital_out_range");
} // namespace json_keys

namespace {

const QString kEulerAnglesConventionFileName = QStringLiteral("robot_euler_angles_convention.json");

// Used only when the key is present; an absent key leads to the arm-length rule in
// readMotionLimits().
constexpr double kFallbackTcpVel = 4.0; ///< m/s, for a stored value that is not a number
constexpr double kDefaultTcpAcc = 4.0;  ///< as the profile stores it
// In degrees like the profile's own values; degToRad() turns 720 into about 12.566.
constexpr double kDefaultJointVelDeg = 720.0;
constexpr double kDefaultJointAccDeg = 720.0;

ErrorDesc profileError(const QString& robotType)
{
    return RobotResourceLoadingResult{RobotResourceLoadingResult::Type::ProfileParseFailed, robotType}.toErrorDesc();
}

// A missing key gives an empty array, whose at() returns undefined values that toInt() reads as 0,
// so the range becomes 0 to 0.
DigitalRange readDigitalRange(const QJsonObject& brand, const QString& key)
{
    const QJsonArray range = brand.value(key).toArray();
    return DigitalRange(range.at(0).toInt(), range.at(1).toInt());
}

} // namespace

RobotConfig::RobotConfig(const QString& robotType) : robotType(robotType)
{
    try {
        kinematics = std::shared_ptr<RobotKinematics>(RobotKinematics::create(robotType.toStdString(), errorDesc));
    } catch (const std::exception&) {
        // A parameter file the reader cannot represent (more values than a joint vector holds) is a
        // broken file like any other, not a reason to take the host down.
        kinematics.reset();
        errorDesc =
            RobotResourceLoadingResult{RobotResourceLoadingResult::Type::AlgoFileParseFailed, robotType}.toErrorDesc();
    }
    // Both are tested because a model can be returned together with an error. The readers below
    // dereference kinematics without a check of their own.
    if (!kinematics || errorDesc.isError())
        return;

    // The profile is read once with the type as passed, so home joints and limits come from one file.
    ErrorDesc error;
    const QJsonObject profile = readRobotProfile(robotType, error);
    if (error.isError()) {
        errorDesc = error;
        return;
    }
    errorDesc = readHomeJps(profile);
    if (errorDesc.isError())
        return;
    readMotionLimits(profile);
    readBrandFiles();
}

// A profile without home joints is accepted and means all zeros. A wrong number of values is an
// error, yet it too leaves a zero vector of full length in homeJps.
ErrorDesc RobotConfig::readHomeJps(const QJsonObject& profile)
{
    const uint8_t dof = kinematics->dof();
    if (!profile.contains(json_keys::home_jps)) {
        homeJps = Jps(dof, 0.0);
        return {};
    }
    const QJsonValue value = profile.value(json_keys::home_jps);
    homeJps.setFromJson(value.toArray());
    if (homeJps.count() != dof) {
        qCCritical(projectC()) << QCoreApplication::translate("orvo::RobotObject", "Read home jps error:") << value;
        homeJps = Jps(dof, 0.0);
        return profileError(robotType);
    }
    // The profile holds degrees or millimetres: 90 on a rotary joint becomes about 1.5708, and 500
    // on a prismatic one becomes 0.5.
    homeJps = convertUnits(homeJps, kinematics.get(), true);
    return {};
}

void RobotConfig::readMotionLimits(const QJsonObject& profile)
{
    if (profile.contains(json_keys::max_tcp_vel)) {
        maxTcpVel = profile.value(json_keys::max_tcp_vel).toDouble(kFallbackTcpVel);
    } else {
        // Without a stored value the TCP may run three upper-arm lengths per second, twice that for a
        // spherical wrist.
        maxTcpVel = 3.0 * kinematics->upperArmLength();
        if (kinematics->algoType() == RobotKinematics::AlgoType(0))
            maxTcpVel *= 2.0;
    }
    maxTcpAcc = profile.value(json_keys::max_tcp_acc).toDouble(kDefaultTcpAcc);
    maxJointVel = degToRad(profile.value(json_keys::max_joint_vel).toDouble(kDefaultJointVelDeg));
    maxJointAcc = degToRad(profile.value(json_keys::max_joint_acc).toDouble(kDefaultJointAccDeg));

    // The limits are held here and in the kinematics, so a later change has to be made in both.
    kinematics->maxTcpVel = maxTcpVel;
    kinematics->maxTcpAcc = maxTcpAcc;
    kinematics->maxJointVel = maxJointVel;
    kinematics->maxJointAcc = maxJointAcc;
}

void RobotConfig::readBrandFiles()
{
    const QJsonObject brand = robotAbility.readAbility(robotType.toLower());
    digitalInRange = readDigitalRange(brand, json_keys::default_digital_in_range);
    digitalOutRange = readDigitalRange(brand, json_keys::default_digital_out_range);

    const QString brandName = robotType.section(QLatin1Char('_'), 0, 0).toUpper();
    const QJsonObject conventions = loadJson(robotResourcePath() + kEulerAnglesConventionFileName).object();
    // An unknown brand or missing key passes through as an empty object or value and leaves an
    // empty string, without an error.
    eulerAnglesConvention =
        conventions.value(brandName).toObject().value(json_keys::euler_angles_convention).toString();
}

} // namespace orvo
