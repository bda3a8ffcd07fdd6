#pragma once

#include <functional>
#include <map>
#include <mutex>

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QSharedPointer>
#include <QString>

#include <orvo_util/o_quaternion.h>
#include <orvo_util/o_vector3d.h>
#include <orvo_util/pose.h>

#include <orvo/orvo_export.h>

namespace orvo {

/// A 3-D scene object of the host; the library only passes pointers to it through.
class Ov3dObj;

/// Form name of the compound-geometry placeholder: "CompoundGeometry".
ORVO_EXPORT extern const QString kCompoundGeometryType;

namespace json_keys {
/// Key "tag" for the host's work-object forms; the library reads no such key.
ORVO_EXPORT extern const QString tag;
/// Key "safe_bottom_dist" for the host's work-object forms; the library reads no such key.
ORVO_EXPORT extern const QString safe_bottom_dist;
} // namespace json_keys

class WorkobjectSize;
class WorkobjectSizeCreator;

/// The abstract size description of a work object. The host derives its concrete forms ("cuboid",
/// "CompoundGeometry", ...) from it and registers them with WorkobjectSizeCreator::registerForm().
class ORVO_EXPORT WorkobjectSize
{
public:
    /// A size with safe bottom distance 0 and an empty name.
    WorkobjectSize() = default;
    WorkobjectSize(const WorkobjectSize&) = default;
    WorkobjectSize& operator=(const WorkobjectSize&) = default;
    virtual ~WorkobjectSize();

    /// A new copy of the same form, owned by the caller (for the host; the library never calls it).
    virtual WorkobjectSize* clone() const = 0;
    /// Reads the form from @p value (the whole JSON value, array or object). The base definition reads
    /// the name from the object's "workobjectName" (empty when missing or not an object) and returns true.
    virtual bool setFromJson(const QJsonValue& value) = 0;
    /// The form as a JSON object. The base definition writes {"workobjectName": name}; the safe bottom
    /// distance is not part of it.
    virtual QJsonObject toJson() const = 0;
    /// The form name under which this size was created (for the host; the library never calls it).
    virtual QString objectForm() const = 0;
    /// A display text of the size, e.g. for a property panel (for the host; the library never calls it).
    virtual QString toString() const = 0;
    /// The safe-bottom scene object built for @p obj; the base returns null.
    virtual Ov3dObj* createSafeBottom(Ov3dObj* obj);
    /// The object's extent along its own axes, in metres.
    virtual OVector3d bbox() const = 0;
    /// Pose of the object's collision model.
    virtual Pose collisionModelOrigin() const = 0;
    /// Pose of the collision model in the object pose; the base returns collisionModelOrigin().
    virtual Pose collisionModelOriginInObjPose() const;
    /// Rotation of the object; the base returns no rotation.
    virtual OQuaternion rotation() const;
    /// True when @p other describes the same size within @p precision.
    virtual bool isApprox(const WorkobjectSize& other, double precision) const = 0;
    /// True when every component of bbox() is finite.
    virtual bool isValidSize() const;
    /// Distance kept above the object's bottom, in metres.
    virtual double safeBottomDist() const;
    virtual void setSafeBottomDist(double dist);
    /// Called with the form name after a successful setFromJson() by fromJson(); false refuses the
    /// size. The base does nothing and returns true.
    virtual bool setObjectForm(const QString& form);

    /// isApprox(other, 2^-23). A derived class that overrides the virtual isApprox should add
    /// `using WorkobjectSize::isApprox;` to keep this overload visible.
    bool isApprox(const WorkobjectSize& other) const;
    void setWorkobjectName(const QString& name);
    const QString& workObjectName() const { return m_workobjectName; }

    /// The process-wide registry of size forms.
    static WorkobjectSizeCreator& creator();
    /// A new size of the form @p form, owned by the caller; null when no such form is registered.
    static WorkobjectSize* createObjSize(const QByteArray& form);
    /// A new size of the form "cuboid", owned by the caller; null when it is not registered.
    static WorkobjectSize* defaultObjSize();
    /// A new size of the form kCompoundGeometryType, owned by the caller; null when it is not registered.
    static WorkobjectSize* createPlaceholderForCompoundGeometry();
    /// The size that @p value describes: an array is a "cuboid", a non-empty object names its form under
    /// json_keys::object_type ("cuboid" when missing or not a text). Null for an empty object, any other
    /// JSON type, an unregistered form (logged at critical level: "Failed to create object size for:"
    /// and the form name) or a form whose setFromJson() or setObjectForm() refuses.
    static QSharedPointer<WorkobjectSize> fromJson(const QJsonValue& value);

private:
    double m_safeBottomDist = 0.0;
    QString m_workobjectName;
};

/// The registry that maps a work-object form name to a factory of new sizes of that form. All members
/// are safe to call from several threads at once; factories run outside the registry's lock.
class ORVO_EXPORT WorkobjectSizeCreator
{
public:
    /// Makes a new size, owned by the caller.
    using Factory = std::function<WorkobjectSize*()>;
    /// Form names ordered as qstrcmp orders them.
    using Map = std::map<QByteArray, Factory>;

    WorkobjectSizeCreator() = default;
    WorkobjectSizeCreator(const WorkobjectSizeCreator& other);
    WorkobjectSizeCreator(WorkobjectSizeCreator&& other) noexcept;
    WorkobjectSizeCreator& operator=(const WorkobjectSizeCreator& other);
    WorkobjectSizeCreator& operator=(WorkobjectSizeCreator&& other) noexcept;
    ~WorkobjectSizeCreator();

    /// Registers @p factory under @p name. False, changing nothing, when the name is empty, the factory
    /// is empty or the name is already registered.
    bool registerForm(const QByteArray& name, Factory factory);
    /// A new size from the factory registered under exactly @p form, owned by the caller; null when no
    /// form of that name is registered.
    WorkobjectSize* create(const QByteArray& form) const;
    /// A snapshot of the registered forms.
    Map creatorMap() const;

private:
    mutable std::mutex m_mutex;
    Map m_map;
};

} // namespace orvo
