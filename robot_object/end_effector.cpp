/*
 * Holds one tool: its tcp pose, model names, bounding box, flags and an optional gripper config,
 * and converts it to and from JSON. setTcp and setFromJson announce the pose through tcpChanged,
 * while the other setters store their value without a signal of this class. A tool gets a new guid
 * on construction, which setFromJson replaces with the stored one. The gripper config is written
 * by toJson but not read back by setFromJson, so it has to come in through the constructor or
 * setGripperConfig.
 */
#include <orvo/end_effector.h>

#include <cmath>
#include <stdexcept>

#include <QJsonArray>

#include <orvo_app_util/app_environment.h>
#include <orvo_app_util/app_keys.h>

#include <orvo/tolerances.h>

#include "tool_json_keys.h"

namespace orvo {

GripperConfig::GripperConfig(const GripperConfig&) = default;
GripperConfig& GripperConfig::operator=(const GripperConfig&) = default;
GripperConfig::~GripperConfig() = default;

EndEffector::EndEffector(QObject* parent) : QObject(parent), m_guid(QUuid::createUuid()) {}

// Takes sole ownership of the config. It may be null, which leaves a tool without a gripper type.
EndEffector::EndEffector(std::unique_ptr<GripperConfig> config, QObject* parent)
    : QObject(parent), m_guid(QUuid::createUuid()), m_gripperConfig(std::move(config))
{
}

// Lets a derived class hand its own private data object down to QObject, following Qt's d-pointer
// pattern.
EndEffector::EndEffector(QObjectPrivate& dd, QObject* parent) : QObject(dd, parent), m_guid(QUuid::createUuid()) {}

EndEffector::~EndEffector() = default;

GripperType EndEffector::gripperType() const
{
    // Without a config there is no type to return, so this throws. toJson tests for the config
    // before it asks for the type.
    if (!m_gripperConfig) {
        throw std::logic_error(
            QStringLiteral("There is no gripper config for the tool %1.").arg(quoted(objectName())).toStdString());
    }
    return m_gripperConfig->gripperType();
}

void EndEffector::setTcp(const Pose& tcp)
{
    m_tcp = tcp;
    // Sent on each call, even when the new pose equals the old one.
    Q_EMIT tcpChanged(m_tcp);
}

void EndEffector::setPickPointSymmetry(double value)
{
    // A value within kLimitTolerance of zero is ignored and the previous symmetry stays, unlike in
    // setFromJson, where it becomes 10. The test is on the magnitude, so negative values are
    // stored.
    if (std::abs(value) <= kLimitTolerance)
        return;
    m_pickPointSymmetry = value;
}

void EndEffector::setTransparency(double value)
{
    m_transparency = value;
}

void EndEffector::setModel3dName(const QString& name)
{
    m_model3dName = name;
}

void EndEffector::setColliModelName(const QString& name)
{
    m_colliModelName = name;
}

void EndEffector::setBbox(const OVector3d& lens, const OVector3d& center)
{
    m_bBoxLens = lens;
    m_bBoxCenter = center;
}

// Can only set the flag; setFromJson is what can turn it off again, by assigning the stored value.
void EndEffector::setAsDefaultTool()
{
    m_isDefaultTool = true;
}

void EndEffector::setHeldWorkobjectFixedToFlange(bool fixed)
{
    m_isHeldWorkobjectFixedToFlange = fixed;
}

void EndEffector::setGripperConfig(std::unique_ptr<GripperConfig> config)
{
    // The previous config is destroyed here, so pointers into it become invalid. Passing null
    // removes it.
    m_gripperConfig = std::move(config);
}

QJsonObject EndEffector::toJson() const
{
    QJsonObject json;
    json.insert(json_keys::name, objectName());
    json.insert(json_keys::ee_model_3d_name, m_model3dName);
    json.insert(json_keys::ee_collision_model_name, m_colliModelName);
    json.insert(json_keys::tcp, m_tcp.toJson());
    json.insert(json_keys::pick_point_symmetry, m_pickPointSymmetry);
    json.insert(json_keys::guid, m_guid.toString());
    json.insert(json_keys::ee_bbox, m_bBoxLens.toJson());
    json.insert(json_keys::ee_bbox_center, m_bBoxCenter.toJson());
    // A tool without a config leaves out both the type and the config key instead of writing a
    // placeholder.
    if (m_gripperConfig)
        json.insert(json_keys::ee_type, int(m_gripperConfig->gripperType()));
    json.insert(json_keys::transparency, m_transparency);
    if (m_gripperConfig)
        json.insert(json_keys::gripper_config, m_gripperConfig->toJson());
    json.insert(json_keys::is_default_tool, m_isDefaultTool);
    json.insert(json_keys::is_held_workobject_fixed_to_flange, m_isHeldWorkobjectFixedToFlange);
    return json;
}

bool EndEffector::setFromJson(const QJsonObject& json)
{
    // The pose is read into a local first, so an unreadable one returns false before any member
    // has changed or a signal was sent.
    Pose tcp;
    if (!tcp.setFromJson(json.value(json_keys::tcp).toArray()))
        return false;
    m_tcp = tcp;
    Q_EMIT tcpChanged(m_tcp);

    m_pickPointSymmetry = json.value(json_keys::pick_point_symmetry).toDouble(360.0);
    // Zero is no usable symmetry: a stored zero reads as 10, unlike a missing value.
    if (std::abs(m_pickPointSymmetry) <= kLimitTolerance)
        m_pickPointSymmetry = 10.0;
    // A missing or malformed guid string gives a null QUuid, replacing the one made at
    // construction.
    m_guid = QUuid(json.value(json_keys::guid).toString());
    setObjectName(json.value(json_keys::name).toString());
    m_modelAffine.setFromJson(json.value(json_keys::model_frame).toObject());

    m_model3dName = json.value(json_keys::ee_model_3d_name).toString();
    m_colliModelName = json.value(json_keys::ee_collision_model_name).toString();
    // If just one of the two model names is stored, it serves for both. If neither is, both stay
    // empty.
    if (m_model3dName.isEmpty())
        m_model3dName = m_colliModelName;
    else if (m_colliModelName.isEmpty())
        m_colliModelName = m_model3dName;

    m_bBoxLens.setFromJson(json.value(json_keys::ee_bbox).toArray());
    m_bBoxCenter.setFromJson(json.value(json_keys::ee_bbox_center).toArray());
    // Absent keys read as transparency 1.0 and, for the two flags below, as false.
    m_transparency = json.value(json_keys::transparency).toDouble(1.0);
    m_isDefaultTool = json.value(json_keys::is_default_tool).toBool(false);
    m_isHeldWorkobjectFixedToFlange = json.value(json_keys::is_held_workobject_fixed_to_flange).toBool(false);
    return true;
}

// Returns a null pointer when the JSON cannot be read. The config is a separate argument because
// setFromJson does not restore it.
QSharedPointer<EndEffector> EndEffector::deserializeWithNewUuid(const QJsonObject& json,
                                                                std::unique_ptr<GripperConfig> config,
                                                                QObject* parent)
{
    QSharedPointer<EndEffector> ee(new EndEffector(std::move(config), parent));
    if (!ee->setFromJson(json))
        return {};
    // Must follow setFromJson, which has just put the stored guid in place. Otherwise the copy
    // would share its source's guid, and EeGroup's lookup by guid would return whichever comes
    // first.
    ee->m_guid = QUuid::createUuid();
    return ee;
}

} // namespace orvo
