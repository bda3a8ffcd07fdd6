/*
 * Keeps an ordered list of tools and the index of the current one, and tells listeners about
 * changes by signals. Tools enter through addEeSilently, which connects each tool's tcpChanged to
 * the group, and the group sends it on with the tool's position. Having no current tool is an
 * index of -1 held unsigned, 4294967295, which fails the comparisons with size(), so lookups then
 * give a null tool, an empty name or a default pose.
 */
#include <orvo/ee_group.h>

#include <algorithm>
#include <cstdint>

#include <QCoreApplication>
#include <QDebug>
#include <QJsonArray>

#include <orvo_app_util/app_environment.h>
#include <orvo_util/logging.h>

#include <orvo/tolerances.h>
#include <orvo/value_operators.h>

#include "tool_json_keys.h"

namespace orvo {

namespace {

// The category exists and is known to the application before any tool logs.
[[maybe_unused]] const bool kToolCategoryRegistered = logging::registerCategory(toolC(), 0, nullptr);

} // namespace

EeGroup::EeGroup(QObject* parent) : QObject(parent) {}

EeGroup::~EeGroup() = default;

// Emits no group signal, so that setFromJson can add many tools and announce them once. The
// connection is made first because the pointer is empty after the move.
void EeGroup::addEeSilently(QSharedPointer<EndEffector> ee)
{
    connect(ee.data(), &EndEffector::tcpChanged, this, &EeGroup::on_ee_tcpChanged);
    m_group.append(std::move(ee));
}

void EeGroup::addDefaultTool(std::unique_ptr<GripperConfig> config)
{
    // Created without a QObject parent, since the shared pointer owns the tool and a parent would
    // delete it too.
    QSharedPointer<EndEffector> ee(new EndEffector(std::move(config), nullptr));
    ee->setObjectName(tredDefaultToolName());
    ee->setAsDefaultTool();
    addEeSilently(std::move(ee));
    // In a group that was empty with index 4294967295, the new size is 1 and the index becomes 0,
    // so the default tool is current. An index already in range is kept. No signal is sent.
    if (m_currentIndex >= size())
        m_currentIndex = size() - 1;
}

void EeGroup::removeEe(int index)
{
    // A negative index turns into a huge unsigned one, so the single comparison rejects both ends
    // of the range.
    const uint position = uint(index);
    if (position >= size())
        return;
    m_group.remove(int(position));
    Q_EMIT eeGroupChanged();
    if (m_currentIndex == position) {
        // The tool before the removed one becomes current; the first tool stays current while tools are left.
        if (m_currentIndex != 0 || m_group.isEmpty())
            --m_currentIndex;
        Q_EMIT tcpChanged(m_currentIndex);
        Q_EMIT currentEeChanged();
    } else if (m_currentIndex > position) {
        // An earlier tool went away, so the index follows the same tool down, for example from 3
        // to 2. Its pose is unchanged, hence no tcpChanged.
        --m_currentIndex;
        Q_EMIT currentEeChanged();
    }
}

// The visual and the collision model are checked separately, and an empty name counts as no model
// set. The warning comes before the name is cleared because it quotes that name.
void EeGroup::removeUnsupportedModels(const QStringList& supportedModels)
{
    auto warnRemoved = [](const QString& model, const QString& tool) {
        qCWarning(toolC()).noquote()
            << QCoreApplication::translate(
                   "orvo_file",
                   "The model %1 is no longer supported, and has been removed from the settings of the tool %2.")
                   .arg(quoted(model), quoted(tool));
    };
    for (const QSharedPointer<EndEffector>& ee : qAsConst(m_group)) {
        if (!ee->model3dName().isEmpty() && !supportedModels.contains(ee->model3dName())) {
            warnRemoved(ee->model3dName(), ee->objectName());
            ee->setModel3dName(QString());
        }
        if (!ee->colliModelName().isEmpty() && !supportedModels.contains(ee->colliModelName())) {
            warnRemoved(ee->colliModelName(), ee->objectName());
            ee->setColliModelName(QString());
        }
    }
}

// Acts only when the list has as many names as there are tools and contains each tool's name;
// otherwise the order stays and nothing is emitted.
void EeGroup::reorder(const QStringList& names)
{
    if (names.size() != m_group.size())
        return;
    for (const QSharedPointer<EndEffector>& ee : qAsConst(m_group)) {
        if (!names.contains(ee->objectName()))
            return;
    }
    // Tools are ranked by the position of their name in the list, so {"b", "a"} puts "b" first.
    // The stable sort keeps tools that share a name in their previous order.
    std::stable_sort(m_group.begin(), m_group.end(),
                     [&names](const QSharedPointer<EndEffector>& a, const QSharedPointer<EndEffector>& b) {
                         return names.indexOf(a->objectName()) < names.indexOf(b->objectName());
                     });
    Q_EMIT eeGroupChanged();
}

void EeGroup::setTransparency(int index, double transparency)
{
    if (uint(index) < size())
        m_group[index]->setTransparency(transparency);
}

// The pair holds two opposite corners: (0,0,0) and (2,4,6) give lengths (2,4,6) and center
// (1,2,3). Tools are matched by their visual model alone, and several may use the same one.
void EeGroup::updateModelBoundingBox(const QString& modelName, const std::pair<OVector3d, OVector3d>& box)
{
    const OVector3d lens = box.second - box.first;
    const OVector3d center = (box.first + box.second) * 0.5;
    for (const QSharedPointer<EndEffector>& ee : qAsConst(m_group)) {
        if (ee->model3dName() == modelName)
            ee->setBbox(lens, center);
    }
}

void EeGroup::setCurrentIndex(uint index)
{
    if (index >= size() || index == m_currentIndex)
        return;
    // Pose and name of the old tool must be read before the index moves, as they decide below
    // whether tcpChanged is sent. It is skipped only when the poses agree within kLimitTolerance
    // and the names are equal; currentEeChanged is sent in either case.
    const Pose oldTcp = tcp(int(m_currentIndex));
    const QString oldName = getNameByIndex(m_currentIndex);
    m_currentIndex = index;
    Q_EMIT currentEeChanged();
    if (oldTcp.isApprox(tcp(int(index)), kLimitTolerance) && oldName == getNameByIndex(index))
        return;
    Q_EMIT tcpChanged(index);
}

void EeGroup::setCurrentIndexByName(const QString& name)
{
    const int index = getIndexByName(name);
    if (index >= 0)
        setCurrentIndex(uint(index));
}

void EeGroup::on_ee_tcpChanged(const Pose&)
{
    // The tool is found by the identity of the sender, not by a stored position, because removal
    // and reordering shift positions. sender() is only meaningful while a signal is being
    // delivered, so this slot must not be called directly.
    const QObject* origin = sender();
    for (int i = m_group.size() - 1; i >= 0; --i) {
        if (m_group[i].data() == origin) {
            Q_EMIT tcpChanged(uint(i));
            return;
        }
    }
    qCritical("Signal/Slot error in EeGroup");
}

bool EeGroup::setFromJson(const QJsonObject& json)
{
    m_group.clear();
    const QJsonArray tools = json.value(json_keys::end_effectors).toArray();
    for (int i = 0; i < tools.size(); ++i) {
        QSharedPointer<EndEffector> ee(new EndEffector(nullptr));
        if (!ee->setFromJson(tools[i].toObject()))
            return false;
        // An unnamed tool is named after its position in the array, "tcp-0" for the first in the
        // untranslated text, so that it can be found by name.
        if (ee->objectName().isEmpty())
            ee->setObjectName(tr("tcp-") + QString::number(i));
        addEeSilently(std::move(ee));
    }
    // A missing index reads as the first tool, or as -1 when there are no tools.
    const int current = json.value(json_keys::current_tool_index).toInt(m_group.isEmpty() ? -1 : 0);
    setCurrentIndex(uint(current));
    Q_EMIT eeGroupChanged();
    return true;
}

QJsonObject EeGroup::toJson() const
{
    QJsonArray tools;
    for (const QSharedPointer<EndEffector>& ee : m_group)
        tools.append(ee->toJson());
    QJsonObject json;
    json.insert(json_keys::end_effectors, tools);
    // The signed cast writes the "none" index 4294967295 as -1, the value setFromJson assumes for
    // a group without tools.
    json.insert(json_keys::current_tool_index, int(int32_t(m_currentIndex)));
    return json;
}

uint EeGroup::size() const
{
    return uint(m_group.size());
}

bool EeGroup::empty() const
{
    return m_group.isEmpty();
}

// An index out of range gives a null pointer, so callers of this and of currentEe must check the
// result.
QSharedPointer<EndEffector> EeGroup::getEeOf(uint index) const
{
    return index < size() ? m_group[int(index)] : QSharedPointer<EndEffector>();
}

QSharedPointer<EndEffector> EeGroup::getEeOf(const QUuid& guid) const
{
    for (const QSharedPointer<EndEffector>& ee : m_group) {
        if (ee->guid() == guid)
            return ee;
    }
    return {};
}

QSharedPointer<EndEffector> EeGroup::currentEe() const
{
    return getEeOf(m_currentIndex);
}

// The first match wins when names repeat, and -1 means that no tool has the name.
int EeGroup::getIndexByName(const QString& name) const
{
    for (int i = 0; i < m_group.size(); ++i) {
        if (m_group[i]->objectName() == name)
            return i;
    }
    return -1;
}

bool EeGroup::exists(const QString& name) const
{
    return getIndexByName(name) != -1;
}

QString EeGroup::getNameByIndex(uint index) const
{
    return index < size() ? m_group[int(index)]->objectName() : QString();
}

QString EeGroup::getCurrentName() const
{
    return getNameByIndex(m_currentIndex);
}

Pose EeGroup::tcp(int index) const
{
    const uint position = uint(index);
    return position < size() ? m_group[int(position)]->tcp() : Pose();
}

Pose EeGroup::tcp() const
{
    // The round trip through int keeps the "none" index out of range: it passes as -1, becomes
    // unsigned again and gives a default pose.
    return tcp(int(m_currentIndex));
}

// Valid means that a current tool exists and has at least one model name; a tool with neither a
// visual nor a collision model does not count.
bool EeGroup::isCurrentEeValid() const
{
    const QSharedPointer<EndEffector> ee = currentEe();
    return ee && (!ee->colliModelName().isEmpty() || !ee->model3dName().isEmpty());
}

QString EeGroup::genTranslatedToolInfo(int index, const QString& name)
{
    return QStringLiteral("%1-%2").arg(QString::number(index), quoted(name));
}

QString EeGroup::translatedToolInfo(const QString& name) const
{
    return genTranslatedToolInfo(getIndexByName(name), name);
}

QString EeGroup::translatedToolInfo(uint index) const
{
    return genTranslatedToolInfo(int(index), getNameByIndex(index));
}

// The default tool is shown by the translation in use now, not by the name it was given when
// created. The pointer must not be null, as it is dereferenced unchecked.
QString displayedEeName(const QSharedPointer<const EndEffector>& ee)
{
    return ee->isDefaultTool() ? tredDefaultToolName() : ee->objectName();
}

QString tredDefaultToolName()
{
    return EeGroup::tr("Default tool");
}

const QLoggingCategory& toolC()
{
    // Built on first use, so the registration at static initialization can already call this.
    static const QLoggingCategory category("Tool");
    return category;
}

} // namespace orvo
