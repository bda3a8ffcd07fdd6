#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <orvo_util/pose.h>

#include <orvo/ee_group.h>
#include <orvo/jps.h>
#include <orvo/orvo_export.h>
#include <orvo/robot_config.h>

class OvRobot;

namespace orvo {

class RobotKinematics;

/// The host's handle on one robot: its configuration with the shared kinematic model, and its application
/// state: current joints, user-defined home joints, the TCP in the flange frame (normally that of the
/// current tool of its tool group) and its name. Answers IK and FK for TCP poses in the robot base frame.
/// A robot whose configuration failed (isValid() false) may have no model; every query then answers
/// safely: dof 0, empty joint vectors and lists, false, the identity pose, no change.
class ORVO_EXPORT RobotObject : public QObject
{
    Q_OBJECT
public:
    /// Loads the configuration of @p robotType; current and user-defined home joints are its home joints.
    RobotObject(const QString& robotType, const QString& robotName, QObject* parent = nullptr);
    /// A robot without parent sharing @p other's model, tool group (not connected) and TCP; its
    /// user-defined home joints are @p other's current joints.
    RobotObject(const RobotObject& other);
    ~RobotObject() override;

    const Jps& currentJps() const { return m_currentJps; }
    const Jps& userDefinedHomeJps() const { return m_userDefinedHomeJps; }
    const Jps& homeJps() const { return m_config.homeJps; }
    /// The TCP in the flange frame.
    const Pose& tcpInFlange() const { return m_tcpInFlange; }
    /// The flange in the TCP frame: always the inverse of tcpInFlange().
    const Pose& flangeInTcp() const { return m_flangeInTcp; }
    const QString& robotName() const { return m_robotName; }
    const ErrorDesc& errorDesc() const { return m_config.errorDesc; }
    const RobotAbility& robotAbility() const { return m_config.robotAbility; }
    const DigitalRange& digitalInRange() const { return m_config.digitalInRange; }
    const DigitalRange& digitalOutRange() const { return m_config.digitalOutRange; }
    QString robotType() const { return m_config.robotType; }
    QString eulerAnglesConvention() const { return m_config.eulerAnglesConvention; }
    double maxTcpVel() const { return m_config.maxTcpVel; }
    double maxTcpAcc() const { return m_config.maxTcpAcc; }
    /// rad/s.
    double maxJointVel() const { return m_config.maxJointVel; }
    /// rad/s².
    double maxJointAcc() const { return m_config.maxJointAcc; }
    bool useRoughMoveId() const { return m_useRoughMoveId; }
    /// The host's 3-D robot; the library never sets it.
    OvRobot* robot3d() const { return m_robot3d; }
    /// The shared model, null when it could not be created.
    RobotKinematics* kinematics() const { return m_config.kinematics.get(); }
    RobotKinematics* rk() const { return kinematics(); }
    /// The tool group, null when none was set or it has been destroyed.
    EeGroup* eeGroup() const { return m_eeGroup.data(); }
    /// The model's joint count; 0 without a model.
    uint8_t dof() const;
    /// True when the configuration loaded without error.
    bool isValid() const { return !m_config.errorDesc.isError(); }

    /// The model's soft- and coupled-limit test; false without a model.
    bool isJpsInLimits(const Jps& jps) const;
    /// Lower and upper limit of each joint at @p jps (soft limits narrowed by coupled ranges); two empty
    /// vectors without a model.
    std::pair<Jps, Jps> getJointLowerAndUpperLimits(const Jps& jps) const;
    /// Makes @p jps respect the model's joint coupling relative to currentJps(); true when it changed it.
    bool rectifyToCoupledIfNeeded(Jps& jps) const;

    /// The best joint solution for the TCP pose @p tcp (base frame) nearest @p seed under the posture
    /// @p constraint; empty when there is none (or no model).
    Jps calcJps(const Pose& tcp, const Jps& seed, int constraint) const;
    /// calcJps() seeded with currentJps().
    Jps calcJps(const Pose& tcp, int constraint) const;
    /// Every IK solution of the TCP pose @p tcp, unrevised.
    std::vector<Jps> calcAllIkSolution(const Pose& tcp, const Jps& ref) const;
    /// Every solution of the TCP pose @p tcp within the limits, with whole-turn variants from J4 on,
    /// meeting @p constraint, sorted by joint distance to @p ref.
    std::vector<Jps> calcAllPossibleJps(const Pose& tcp, const Jps& ref, int constraint) const;
    /// The TCP pose (base frame) at @p jps; the identity without a model.
    Pose calcTcpFk(const Jps& jps) const;
    /// calcTcpFk() at currentJps().
    Pose tcpPose() const;
    /// The flange pose at currentJps(); the identity without a model.
    Pose flangePose() const;

    /// Sets the TCP in the flange frame (and its inverse); no signal.
    void setTcpInFlange(const Pose& tcp);
    /// Takes @p group as the robot's tool group and follows its current tool's TCP from its next signal on;
    /// the previous group no longer moves this robot's TCP.
    void setEeGroup(EeGroup* group);
    void setRobotName(const QString& name);
    void setUseRoughMoveId(bool use);
    /// Stores @p jps when it holds one value per joint within the model's limits; false (no change) otherwise.
    bool setUserDefinedHomeJps(const Jps& jps);
    /// The same for an array of radians and metres (more than 7 values give an empty vector).
    bool setUserDefinedHomeJps(const QJsonArray& values);

    /// The model's soft limits as [[lower of J1, ...], [upper of J1, ...]] in degrees (millimetres for
    /// prismatic joints).
    QJsonArray toJson() const;
    /// Sets the soft limits from the form of toJson(), each clamped into its joint's mechanical limit,
    /// with a warning on projectC() listing the clamped joints. Refused as a whole, with a warning, when
    /// it names more joints than the robot has or a clamped lower limit lies above its upper limit.
    /// Fewer than two arrays: no change.
    void setFromJson(const QJsonArray& values);

    /// robotName(), followed by "~simu" when @p simulated.
    QString toServiceName(bool simulated) const;
    /// The robot type, " unsupported ability " (translated) and the name of the lowest ability in @p ability.
    QString unsupportedDesc(unsigned int ability) const;

Q_SIGNALS:
    void jps_changed(const Jps& jps);
    void tcp_changed(const Pose& tcp);

public Q_SLOTS:
    /// Sets currentJps() and emits jps_changed() when the count is the joint count; an empty vector is
    /// ignored; another count logs a warning.
    void setJps(const Jps& jps);
    /// Sets the TCP in the flange frame and emits tcp_changed().
    void setTcp(const Pose& tcp);
    /// Takes the TCP of the tool group's current tool (the identity when it has none) and emits
    /// tcp_changed() when that changed the TCP. @p index, the position the group reported, is not needed.
    void on_eeTcpChanged(uint index);

private:
    ORVO_NO_EXPORT void followEeGroupTcp();

    RobotConfig m_config;
    QPointer<EeGroup> m_eeGroup;
    Pose m_tcpInFlange;
    Pose m_flangeInTcp;
    QString m_robotName;
    Jps m_currentJps;
    Jps m_userDefinedHomeJps;
    OvRobot* m_robot3d = nullptr;
    bool m_useRoughMoveId = true;
};

} // namespace orvo
