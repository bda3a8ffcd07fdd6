#pragma once

#include <cstdint>
#include <memory>

#include <QJsonObject>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QUuid>

#include <orvo_util/o_affine3d.h>
#include <orvo_util/o_vector3d.h>
#include <orvo_util/pose.h>

#include <orvo/orvo_export.h>

namespace orvo {

namespace json_keys {
/// Key of a tool's gripper kind (an integer) in the tool JSON.
ORVO_EXPORT extern const QString ee_type;
/// Key of a tool's gripper configuration (an object) in the tool JSON.
ORVO_EXPORT extern const QString gripper_config;
} // namespace json_keys

/// The kind of a gripper configuration; the host application defines the kinds and their numbers,
/// which the tool JSON stores as integers.
enum class GripperType : int32_t {};

/// A gripper configuration; the host derives its concrete kinds from this base and hands them to tools,
/// which own them.
struct ORVO_EXPORT GripperConfig
{
    GripperConfig() = default;
    GripperConfig(const GripperConfig&);
    GripperConfig& operator=(const GripperConfig&);
    virtual ~GripperConfig();

    /// The kind of this configuration.
    virtual GripperType gripperType() const = 0;
    /// A copy of this configuration of the same kind (for the host; the library never calls it).
    virtual std::unique_ptr<GripperConfig> clone() const = 0;
    /// The configuration as the object stored under json_keys::gripper_config.
    virtual QJsonObject toJson() const = 0;
    /// Reads the form of toJson(); false when it cannot (for the host; the library never calls it).
    virtual bool setFromJson(const QJsonObject& json) = 0;
};

/// A tool mounted on the robot flange, as the host edits and stores it. Its name is its object name.
/// A duplicate is made through the JSON form (deserializeWithNewUuid).
class ORVO_EXPORT EndEffector : public QObject
{
    Q_OBJECT
public:
    /// A tool with a new random id, identity TCP and no gripper configuration.
    explicit EndEffector(QObject* parent = nullptr);
    /// The same, owning @p config (which may be empty).
    EndEffector(std::unique_ptr<GripperConfig> config, QObject* parent);
    ~EndEffector() override;

    /// The TCP as a pose in the flange frame.
    const Pose& tcp() const { return m_tcp; }
    const QUuid& guid() const { return m_guid; }
    double pickPointSymmetry() const { return m_pickPointSymmetry; }
    /// Frame of the tool's model; only read from JSON.
    const OAffine3d& modelAffine() const { return m_modelAffine; }
    /// Name of the tool's 3-D display model.
    const QString& model3dName() const { return m_model3dName; }
    /// Name of the tool's collision model.
    const QString& colliModelName() const { return m_colliModelName; }
    /// Edge lengths of the model's bounding box, in metres.
    const OVector3d& bBoxLens() const { return m_bBoxLens; }
    /// Centre of the model's bounding box.
    const OVector3d& bBoxCenter() const { return m_bBoxCenter; }
    double transparency() const { return m_transparency; }
    /// The owned gripper configuration, or an empty pointer.
    const std::unique_ptr<GripperConfig>& gripperConfig() const { return m_gripperConfig; }
    /// True for the default tool that a group creates.
    bool isDefaultTool() const { return m_isDefaultTool; }
    bool isHeldWorkobjectFixedToFlange() const { return m_isHeldWorkobjectFixedToFlange; }

    /// The kind reported by the gripper configuration. Throws std::logic_error "There is no gripper config
    /// for the tool <quoted name>." when the tool has none.
    GripperType gripperType() const;

    /// Stores @p value unless |value| <= 2^-23, which is ignored.
    void setPickPointSymmetry(double value);
    void setTransparency(double value);
    void setModel3dName(const QString& name);
    void setColliModelName(const QString& name);
    void setBbox(const OVector3d& lens, const OVector3d& center);
    /// Marks the tool as a group's default tool; only setFromJson() clears the mark.
    void setAsDefaultTool();
    void setHeldWorkobjectFixedToFlange(bool fixed);
    /// Takes ownership of @p config (which may be empty) and destroys the previous configuration.
    void setGripperConfig(std::unique_ptr<GripperConfig> config);

    /// The tool JSON object; "ee_type" and "gripper_config" only when the tool has a gripper
    /// configuration. The model frame is never written.
    QJsonObject toJson() const;
    /// Reads the tool JSON object, emitting tcpChanged() as soon as the TCP is read. False, with the tool
    /// unchanged and nothing emitted, when the TCP cannot be read. The gripper configuration is not
    /// read; a missing id gives the null id.
    bool setFromJson(const QJsonObject& json);

    /// A new tool owning @p config, read from @p json and given a fresh id; null when the TCP cannot be read.
    static QSharedPointer<EndEffector> deserializeWithNewUuid(const QJsonObject& json,
                                                              std::unique_ptr<GripperConfig> config,
                                                              QObject* parent);

public Q_SLOTS:
    /// Stores @p tcp and emits tcpChanged(), also when it is unchanged.
    void setTcp(const Pose& tcp);

Q_SIGNALS:
    void tcpChanged(const Pose& tcp);

protected:
    /// For derived classes that bring their own private object data.
    EndEffector(QObjectPrivate& dd, QObject* parent);

private:
    QUuid m_guid;
    /// TCP in the flange frame.
    Pose m_tcp;
    double m_pickPointSymmetry = 360.0;
    OAffine3d m_modelAffine;
    QString m_model3dName;
    QString m_colliModelName;
    OVector3d m_bBoxLens;
    OVector3d m_bBoxCenter;
    double m_transparency = 1.0;
    std::unique_ptr<GripperConfig> m_gripperConfig;
    bool m_isDefaultTool = false;
    bool m_isHeldWorkobjectFixedToFlange = false;
};

} // namespace orvo
