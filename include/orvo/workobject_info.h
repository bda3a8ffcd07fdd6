#pragma once

#include <vector>

#include <QJsonArray>
#include <QJsonObject>
#include <QSharedPointer>

#include <orvo_util/o_vector3d.h>
#include <orvo_util/pose.h>

#include <orvo/orvo_export.h>
#include <orvo/workobject_size.h>

namespace orvo {

/// A work object as the host places it: its pose in its group and its size description. Copies share
/// one size object; a move leaves the source's size null.
struct ORVO_EXPORT WorkobjectInfo
{
    /// The identity pose and a null size.
    WorkobjectInfo() = default;
    WorkobjectInfo(const Pose& objInGroup, const QSharedPointer<WorkobjectSize>& size);
    /// Reads {"objInGroup": pose array, "targetObjectSize": size}; the size is WorkobjectSize::fromJson()
    /// of its value (null when unusable), the pose the identity when its array is not a valid pose.
    explicit WorkobjectInfo(const QJsonObject& json);
    WorkobjectInfo(const WorkobjectInfo&) = default;
    WorkobjectInfo(WorkobjectInfo&&) noexcept = default;
    WorkobjectInfo& operator=(const WorkobjectInfo&) = default;
    WorkobjectInfo& operator=(WorkobjectInfo&&) noexcept = default;
    ~WorkobjectInfo();

    /// {"objInGroup": pose array, "targetObjectSize": the size's toJson()}; a null size is written as an
    /// empty object, which reads back as a null size.
    QJsonObject toJson() const;
    /// The size's extent; the zero vector for a null size.
    OVector3d bbox() const;

    Pose objInGroup;                     ///< pose of the object in its group
    QSharedPointer<WorkobjectSize> size; ///< size description, shared between copies; may be null
};

/// One WorkobjectInfo per element of @p array, in order; a non-object element reads as an empty object
/// (identity pose, null size).
ORVO_EXPORT std::vector<WorkobjectInfo> toObjInfos(const QJsonArray& array);

} // namespace orvo
