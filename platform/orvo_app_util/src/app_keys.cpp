/*
 * Defines the package suffix, model folder names and JSON keys once for the whole program. They
 * are namespace-scope objects, so initialisers of globals in other source files must not count on
 * them.
 */
#include <orvo_app_util/app_keys.h>

namespace orvo {

const QString kRobotPackageSuffix = QStringLiteral(".orp");

namespace model::dir_names {
const QString stl = QStringLiteral("stl");
const QString dae = QStringLiteral("dae");
const QString obj = QStringLiteral("obj");
} // namespace model::dir_names

namespace json_keys {
const QString name = QStringLiteral("name");
const QString tcp = QStringLiteral("tcp");
const QString guid = QStringLiteral("guid");
const QString object_type = QStringLiteral("object_type");
const QString euler_angles_convention = QStringLiteral("euler_angles_convention");
} // namespace json_keys

} // namespace orvo
