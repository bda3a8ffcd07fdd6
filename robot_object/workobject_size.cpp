/*
 * Turns a JSON description of a workobject's size into an object of the matching form, and gives
 * the base class its default behaviour. fromJson() picks a form name, has the single creator() run
 * the factory registered under that name, then lets the new object read the same JSON. A form must
 * therefore be registered before it is asked for; an unknown one yields null. The factory map is
 * shared state, guarded by its creator's mutex.
 */
#include <orvo/workobject_size.h>

#include <utility>

#include <QDebug>

#include <orvo_app_util/app_keys.h>

#include <orvo/tolerances.h>

namespace orvo {

const QString kCompoundGeometryType = QStringLiteral("CompoundGeometry");

namespace json_keys {
const QString tag = QStringLiteral("tag");
const QString safe_bottom_dist = QStringLiteral("safe_bottom_dist");
} // namespace json_keys

namespace {

const QString kWorkobjectNameKey = QStringLiteral("workobjectName");
const QString kDefaultForm = QStringLiteral("cuboid");

} // namespace

WorkobjectSize::~WorkobjectSize() = default;

bool WorkobjectSize::setFromJson(const QJsonValue& value)
{
    // A non-object value gives an empty object, hence an empty name.
    m_workobjectName = value.toObject().value(kWorkobjectNameKey).toString();
    // Accepts every value: an array, which fromJson() passes on as it is, just leaves the name
    // empty.
    return true;
}

QJsonObject WorkobjectSize::toJson() const
{
    return QJsonObject{{kWorkobjectNameKey, m_workobjectName}};
}

Ov3dObj* WorkobjectSize::createSafeBottom(Ov3dObj*)
{
    return nullptr;
}

Pose WorkobjectSize::collisionModelOriginInObjPose() const
{
    return collisionModelOrigin();
}

OQuaternion WorkobjectSize::rotation() const
{
    return OQuaternion();
}

bool WorkobjectSize::isValidSize() const
{
    return bbox().isValidSize();
}

double WorkobjectSize::safeBottomDist() const
{
    return m_safeBottomDist;
}

void WorkobjectSize::setSafeBottomDist(double dist)
{
    m_safeBottomDist = dist;
}

bool WorkobjectSize::setObjectForm(const QString&)
{
    return true;
}

bool WorkobjectSize::isApprox(const WorkobjectSize& other) const
{
    return isApprox(other, kLimitTolerance);
}

void WorkobjectSize::setWorkobjectName(const QString& name)
{
    m_workobjectName = name;
}

WorkobjectSizeCreator& WorkobjectSize::creator()
{
    // Built on first use, so a registration that runs during static initialisation finds it ready
    // whatever the order of the translation units. The language makes this first call thread-safe.
    static WorkobjectSizeCreator instance;
    return instance;
}

WorkobjectSize* WorkobjectSize::createObjSize(const QByteArray& form)
{
    return creator().create(form);
}

WorkobjectSize* WorkobjectSize::defaultObjSize()
{
    return creator().create(kDefaultForm.toLatin1());
}

WorkobjectSize* WorkobjectSize::createPlaceholderForCompoundGeometry()
{
    return creator().create(kCompoundGeometryType.toLatin1());
}

QSharedPointer<WorkobjectSize> WorkobjectSize::fromJson(const QJsonValue& value)
{
    QString form;
    if (value.isArray()) {
        // An array has no key that could name a form, so it takes the default one.
        form = kDefaultForm;
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        // An empty object gives null without the error message that an unknown form gets below.
        if (object.isEmpty())
            return {};
        // A missing or non-string type also falls back to the default: {"workobjectName": "a"}
        // becomes a cuboid.
        form = object.value(json_keys::object_type).toString(kDefaultForm);
    } else {
        return {};
    }

    QSharedPointer<WorkobjectSize> size(creator().create(form.toLatin1()));
    if (!size) {
        qCritical().noquote() << "Failed to create object size for:" << form;
        return {};
    }
    // The shared pointer already owns the object, so a failure here deletes it.
    if (!size->setFromJson(value) || !size->setObjectForm(form))
        return {};
    return size;
}

WorkobjectSizeCreator::WorkobjectSizeCreator(const WorkobjectSizeCreator& other)
{
    std::lock_guard<std::mutex> lock(other.m_mutex);
    m_map = other.m_map;
}

WorkobjectSizeCreator::WorkobjectSizeCreator(WorkobjectSizeCreator&& other) noexcept
{
    std::lock_guard<std::mutex> lock(other.m_mutex);
    m_map = std::move(other.m_map);
    // A moved-from map is valid but its content is unspecified; clearing it leaves the source
    // surely empty.
    other.m_map.clear();
}

WorkobjectSizeCreator& WorkobjectSizeCreator::operator=(const WorkobjectSizeCreator& other)
{
    if (this != &other) {
        // The copy is taken under the other mutex alone, which is released before this one is
        // locked. Two threads running a = b and b = a thus cannot deadlock.
        Map copy = other.creatorMap();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_map = std::move(copy);
    }
    return *this;
}

WorkobjectSizeCreator& WorkobjectSizeCreator::operator=(WorkobjectSizeCreator&& other) noexcept
{
    if (this != &other) {
        // Both mutexes are needed at once, and scoped_lock takes them without risk of deadlock.
        // The self-assignment test matters, since it would otherwise lock one mutex twice.
        std::scoped_lock lock(m_mutex, other.m_mutex);
        m_map = std::move(other.m_map);
        other.m_map.clear();
    }
    return *this;
}

WorkobjectSizeCreator::~WorkobjectSizeCreator() = default;

bool WorkobjectSizeCreator::registerForm(const QByteArray& name, Factory factory)
{
    if (name.isEmpty() || !factory)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The first registration of a name wins: a second one leaves the map unchanged and returns
    // false.
    return m_map.emplace(name, std::move(factory)).second;
}

WorkobjectSize* WorkobjectSizeCreator::create(const QByteArray& form) const
{
    Factory factory;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_map.find(form);
        if (it == m_map.end())
            return nullptr;
        factory = it->second;
    }
    // Outside the lock, so that a factory may itself create sizes of other forms.
    return factory();
}

WorkobjectSizeCreator::Map WorkobjectSizeCreator::creatorMap() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The copy is complete before the lock is released.
    return m_map;
}

} // namespace orvo
