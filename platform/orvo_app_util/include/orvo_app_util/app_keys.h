#pragma once

#include <QString>

namespace orvo {

/// File suffix of a robot package, appended to the lower-case robot type.
extern const QString kRobotPackageSuffix;

namespace model::dir_names {
extern const QString stl; ///< folder of STL models; also the STL model type
extern const QString dae; ///< folder of COLLADA models
extern const QString obj; ///< folder of OBJ models; also the OBJ model type
} // namespace model::dir_names

namespace json_keys {
extern const QString name;
extern const QString tcp;
extern const QString guid;
extern const QString object_type;
extern const QString euler_angles_convention;
} // namespace json_keys

} // namespace orvo
