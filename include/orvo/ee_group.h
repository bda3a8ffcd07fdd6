#pragma once

#include <utility>

#include <QJsonObject>
#include <QLoggingCategory>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVector>

#include <orvo_util/o_vector3d.h>
#include <orvo_util/pose.h>

#include <orvo/end_effector.h>
#include <orvo/orvo_export.h>

namespace orvo {

namespace json_keys {
/// Key of the tool array in the tool-group JSON.
ORVO_EXPORT extern const QString end_effectors;
} // namespace json_keys

namespace service_keys {
/// Service key the host uses to announce changed tool data.
ORVO_EXPORT extern const QString tool_data_changed;
} // namespace service_keys

/// The ordered tools configured for one robot, one of them current. There is a current tool only while
/// currentIndex() is below size(); the index is not forced into range (4294967295 means none).
/// The group shares its tools; removing one only releases the group's pointer.
class ORVO_EXPORT EeGroup : public QObject
{
    Q_OBJECT
public:
    /// An empty group without a current tool.
    explicit EeGroup(QObject* parent = nullptr);
    ~EeGroup() override;

    /// Appends @p ee (not null) and relays its TCP changes; emits nothing, keeps the current index.
    void addEeSilently(QSharedPointer<EndEffector> ee);
    /// Appends a tool named "Default tool" (translated), marked as default tool and owning @p config;
    /// it becomes current when there was no current tool. Emits nothing.
    void addDefaultTool(std::unique_ptr<GripperConfig> config);
    /// Removes the tool at @p index (as unsigned; out of range is ignored) and shifts the current index:
    /// emits eeGroupChanged(), then tcpChanged(new index) and currentEeChanged() when the current tool was
    /// removed, or only currentEeChanged() when the current index moved down by one.
    void removeEe(int index);
    /// Clears display and collision model names that are not in @p supportedModels, with a warning in
    /// the category "Tool" per cleared name. Emits nothing.
    void removeUnsupportedModels(const QStringList& supportedModels);
    /// Orders the tools as @p names orders their names and emits eeGroupChanged(); nothing happens unless
    /// @p names has one entry per tool and holds every tool's name. The current index keeps its number.
    void reorder(const QStringList& names);
    /// Sets the transparency of the tool at @p index (as unsigned; out of range is ignored).
    void setTransparency(int index, double transparency);
    /// Stores the edge lengths and centre of @p box (min corner, max corner) in every tool whose display
    /// model is @p modelName.
    void updateModelBoundingBox(const QString& modelName, const std::pair<OVector3d, OVector3d>& box);
    /// Makes the first tool named @p name current (see setCurrentIndex()); nothing when none has it.
    void setCurrentIndexByName(const QString& name);

    /// Replaces the tools by those of the group JSON and selects "current_tool_index" through
    /// setCurrentIndex(), then emits eeGroupChanged(). False, with the tools read so far kept and
    /// nothing emitted, when a tool has no readable TCP.
    bool setFromJson(const QJsonObject& json);
    /// {"end_effectors": [tools], "current_tool_index": index as a signed 32-bit number}.
    QJsonObject toJson() const;

    uint size() const;
    bool empty() const;
    const QVector<QSharedPointer<EndEffector>>& group() const { return m_group; }
    /// The stored index, unchecked.
    uint currentIndex() const { return m_currentIndex; }
    /// The tool at @p index, or null.
    QSharedPointer<EndEffector> getEeOf(uint index) const;
    /// The first tool with this id, or null.
    QSharedPointer<EndEffector> getEeOf(const QUuid& guid) const;
    /// The current tool, or null.
    QSharedPointer<EndEffector> currentEe() const;
    /// Position of the first tool named exactly @p name, or -1.
    int getIndexByName(const QString& name) const;
    bool exists(const QString& name) const;
    /// Name of the tool at @p index, or empty.
    QString getNameByIndex(uint index) const;
    QString getCurrentName() const;
    /// TCP of the tool at @p index (as unsigned), or the identity when there is none.
    Pose tcp(int index) const;
    /// TCP of the current tool, or the identity.
    Pose tcp() const;
    /// True when there is a current tool with a collision or display model name.
    bool isCurrentEeValid() const;

    /// "<index>-<quoted name>".
    static QString genTranslatedToolInfo(int index, const QString& name);
    /// genTranslatedToolInfo() with the position of the first tool named @p name (-1 when none).
    QString translatedToolInfo(const QString& name) const;
    QString translatedToolInfo(uint index) const;

Q_SIGNALS:
    /// The TCP at @p index changed: a tool's own change, a change of the current tool to one with another
    /// TCP or name, or the removal of the current tool (with the new current index).
    void tcpChanged(uint index);
    /// The current index was set or shifted, or the current tool was removed.
    void currentEeChanged();
    /// Never emitted by the library; for the host to emit through the group.
    void showVacuumGripper(QSharedPointer<EndEffector> ee);
    /// The list was read, reordered or shortened.
    void eeGroupChanged();

public Q_SLOTS:
    /// Makes the tool at @p index current: nothing when it is out of range or already current; else
    /// emits currentEeChanged(), then tcpChanged(index) unless the new tool has the old TCP (within
    /// 2^-23) and the old name.
    void setCurrentIndex(uint index);

private Q_SLOTS:
    void on_ee_tcpChanged(const Pose& tcp);

private:
    /// Position of the current tool; 4294967295 when there is none.
    uint m_currentIndex = 4294967295u;
    QVector<QSharedPointer<EndEffector>> m_group;
};

/// "Default tool" (translated) for a default tool, else the tool's name. @p ee must not be null.
ORVO_EXPORT QString displayedEeName(const QSharedPointer<const EndEffector>& ee);
/// "Default tool", translated in the context "orvo::EeGroup".
ORVO_EXPORT QString tredDefaultToolName();
/// The logging category "Tool", registered with the application when the library is loaded.
ORVO_EXPORT const QLoggingCategory& toolC();

} // namespace orvo
