#pragma once

#include <cstdint>

#include <QJsonObject>
#include <QString>

#include <orvo/jps.h>
#include <orvo/orvo_export.h>

namespace orvo {

namespace json_keys {
ORVO_EXPORT extern const QString jps;         ///< "Jps"
ORVO_EXPORT extern const QString joint_index; ///< "joint_index"
ORVO_EXPORT extern const QString rad;         ///< "rad"
ORVO_EXPORT extern const QString lower;       ///< "lower"
ORVO_EXPORT extern const QString upper;       ///< "upper"
} // namespace json_keys

/// An IK solution that violates a limit of one joint.
struct ORVO_EXPORT SolsExceedLimit
{
    SolsExceedLimit(const Jps& jps, unsigned int jointIndex, double rad, double lower, double upper);
    /// Reads the JSON form; missing or non-numeric members read as 0, a missing "Jps" as empty.
    explicit SolsExceedLimit(const QJsonObject& object);

    /// {"Jps": [...], "joint_index": n, "rad": v, "lower": l, "upper": u}.
    QJsonObject toJson() const;

    Jps jps;               ///< the whole solution
    double rad = 0.0;      ///< the offending joint value (radians or metres)
    double lower = 0.0;    ///< lower bound it was tested against
    double upper = 0.0;    ///< upper bound it was tested against
    uint32_t jointIndex = 0; ///< 0-based index of the offending joint
};

} // namespace orvo
