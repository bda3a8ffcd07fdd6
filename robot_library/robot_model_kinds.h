#pragma once

#include <cstddef>
#include <cstdint>

#include <QMap>
#include <QString>

#include <orvo/robot_parameters.h>

namespace orvo {

/// The thirty "algo_type" names and the model kind each selects (exact, case-sensitive names).
extern const QMap<QString, RobotModelKind> kAlgoTypeModelKinds;

/// How the model class of a kind uses "dhPassive".
enum class PassiveLinkUse : uint8_t {
    Unused = 0,      ///< not read; any length is accepted
    Linkage = 1,     ///< passive linkages of the base model: empty, 4 values, or 6 when entry 2 or 3 is set
    FourLengths = 2, ///< entries 2 and 3 are link lengths of the model: at least 4 values
};

/// What the model class of a kind reads from a parameter record; a record that does not fit is refused.
struct ModelKindSizes
{
    uint8_t dof;                  ///< joint count the class builds
    uint8_t minDh;                ///< values of "dh" it reads
    uint8_t minDhRows;            ///< DH rows it reads
    bool dhFromRowsWhenEmpty;     ///< an empty "dh" is replaced by lengths taken from the DH rows
    PassiveLinkUse passiveLinks;  ///< how "dhPassive" is read
};

/// The sizes of @p kind (0 to 27).
const ModelKindSizes& modelKindSizes(RobotModelKind kind);

/// True when joint @p index of a robot of @p kind is prismatic, so its file values are millimetres.
bool isPrismaticJoint(RobotModelKind kind, size_t index);

} // namespace orvo
