#pragma once

#include <cstdint>
#include <memory>

#include <QJsonObject>
#include <QString>

#include <orvo_app_util/error_desc.h>

#include <orvo/jps.h>
#include <orvo/orvo_export.h>
#include <orvo/robot_ability.h>

namespace orvo {

class RobotKinematics;

/// A range of digital input or output numbers, first to second; (0, -1) names none.
struct ORVO_EXPORT DigitalRange
{
    DigitalRange() = default;
    DigitalRange(int32_t first, int32_t second) : first(first), second(second) {}

    bool operator==(const DigitalRange& other) const { return first == other.first && second == other.second; }
    bool operator!=(const DigitalRange& other) const { return !(*this == other); }

    int32_t first = 0;   ///< first number of the range
    int32_t second = -1; ///< last number of the range
};

/// Everything the library knows about one robot type before the host works with it: the kinematic model,
/// the home joints and motion limits of the type's profile, the brand's controller abilities, default
/// digital ranges and Euler-angle convention. Loaded once by the constructor, which stops at the first
/// failure and keeps it in errorDesc. Copies share the model.
class ORVO_EXPORT RobotConfig
{
public:
    /// Loads the configuration of @p robotType. Failures land in errorDesc, never in an exception: an
    /// unusable parameter file (the model stays null), a profile that is not valid JSON, or home joints
    /// whose count is not the model's joint count (home joints are then dof zeros). A missing profile,
    /// abilities file or convention file is no failure: defaults apply.
    explicit RobotConfig(const QString& robotType);

    ErrorDesc errorDesc;                           ///< first failure of the loading; empty on success
    std::shared_ptr<RobotKinematics> kinematics;   ///< the model; null when it could not be created
    QString robotType;                             ///< the robot type as passed
    Jps homeJps;                                   ///< home joints, radians (metres for prismatic joints)
    QString eulerAnglesConvention;                 ///< the brand's Euler-angle convention text
    DigitalRange digitalInRange;                   ///< default digital input range of the brand
    DigitalRange digitalOutRange;                  ///< default digital output range of the brand
    RobotAbility robotAbility;                     ///< the brand's controller abilities
    double maxTcpVel = 0.0;                        ///< maximum TCP speed, as stored in the profile
    double maxTcpAcc = 0.0;                        ///< maximum TCP acceleration, as stored
    double maxJointVel = 0.0;                      ///< maximum joint speed, rad/s
    double maxJointAcc = 0.0;                      ///< maximum joint acceleration, rad/s²

private:
    ORVO_NO_EXPORT ErrorDesc readHomeJps(const QJsonObject& profile);
    ORVO_NO_EXPORT void readMotionLimits(const QJsonObject& profile);
    ORVO_NO_EXPORT void readBrandFiles();
};

} // namespace orvo
