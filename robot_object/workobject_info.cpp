/*
 * Pairs an object's pose in its group with a shared size that may be null, and converts the pair
 * to and from JSON.
 */
#include <orvo/workobject_info.h>

namespace orvo {

namespace {

const QString kObjInGroupKey = QStringLiteral("objInGroup");
const QString kTargetObjectSizeKey = QStringLiteral("targetObjectSize");

} // namespace

WorkobjectInfo::WorkobjectInfo(const Pose& objInGroup, const QSharedPointer<WorkobjectSize>& size)
    : objInGroup(objInGroup), size(size)
{
}

WorkobjectInfo::WorkobjectInfo(const QJsonObject& json)
    : size(WorkobjectSize::fromJson(json.value(kTargetObjectSizeKey)))
{
    objInGroup = Pose(json.value(kObjInGroupKey).toArray());
}

WorkobjectInfo::~WorkobjectInfo() = default;

QJsonObject WorkobjectInfo::toJson() const
{
    // A null size is written as an empty object, so both keys are present in the output.
    return QJsonObject{{kObjInGroupKey, objInGroup.toJson()},
                       {kTargetObjectSizeKey, size ? size->toJson() : QJsonObject()}};
}

OVector3d WorkobjectInfo::bbox() const
{
    return size ? size->bbox() : OVector3d();
}

// Keeps order and count: an element that is not an object is read as an empty one, not skipped.
std::vector<WorkobjectInfo> toObjInfos(const QJsonArray& array)
{
    std::vector<WorkobjectInfo> infos;
    infos.reserve(static_cast<size_t>(array.size()));
    for (const QJsonValue& value : array)
        infos.emplace_back(value.toObject());
    return infos;
}

} // namespace orvo
