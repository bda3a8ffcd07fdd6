/*
 * Records a joint vector with one joint's index, value and bounds, and converts the record to and
 * from JSON, using the same keys in both directions.
 */
#include <orvo/sols_exceed_limit.h>

namespace orvo {

namespace json_keys {
const QString jps = QStringLiteral("Jps");
const QString joint_index = QStringLiteral("joint_index");
const QString rad = QStringLiteral("rad");
const QString lower = QStringLiteral("lower");
const QString upper = QStringLiteral("upper");
} // namespace json_keys

SolsExceedLimit::SolsExceedLimit(const Jps& jps, unsigned int jointIndex, double rad, double lower, double upper)
    : jps(jps), rad(rad), lower(lower), upper(upper), jointIndex(jointIndex)
{
}

// Reading does not fail: a missing key or a value of another type yields 0, or an empty array for
// the joint vector. An object holding only "rad": 1.5 gives rad 1.5, bounds 0 and index 0.
SolsExceedLimit::SolsExceedLimit(const QJsonObject& object)
    : jps(object.value(json_keys::jps).toArray())
    , rad(object.value(json_keys::rad).toDouble(0.0))
    , lower(object.value(json_keys::lower).toDouble(0.0))
    , upper(object.value(json_keys::upper).toDouble(0.0))
    , jointIndex(static_cast<uint32_t>(object.value(json_keys::joint_index).toInt(0)))
{
}

QJsonObject SolsExceedLimit::toJson() const
{
    return QJsonObject{{json_keys::rad, rad},
                       {json_keys::lower, lower},
                       {json_keys::upper, upper},
                       {json_keys::jps, jps.toJson()},
                       {json_keys::joint_index, static_cast<qint64>(jointIndex)}};
}

} // namespace orvo
