/*
 * Defines the shared key strings for tool JSON and one service key. A namespace-scope const is
 * local to its source file unless an extern declaration precedes it, so the includes that declare
 * these names must stay above the definitions.
 */
#include "tool_json_keys.h"

#include <orvo/ee_group.h>
#include <orvo/end_effector.h>

namespace orvo {

namespace json_keys {
// These literals are part of the stored format; JSON written with an old spelling is not found
// under a new one.
const QString ee_type = QStringLiteral("ee_type");
const QString gripper_config = QStringLiteral("gripper_config");
const QString end_effectors = QStringLiteral("end_effectors");
const QString ee_model_3d_name = QStringLiteral("ee_model_3d_name");
const QString ee_collision_model_name = QStringLiteral("ee_collision_model_name");
const QString pick_point_symmetry = QStringLiteral("pick_point_symmetry");
const QString ee_bbox = QStringLiteral("ee_bbox");
const QString ee_bbox_center = QStringLiteral("ee_bbox_center");
const QString transparency = QStringLiteral("transparency");
const QString is_default_tool = QStringLiteral("is_default_tool");
const QString is_held_workobject_fixed_to_flange = QStringLiteral("is_held_workobject_fixed_to_flange");
const QString model_frame = QStringLiteral("model_frame");
const QString current_tool_index = QStringLiteral("current_tool_index");
} // namespace json_keys

namespace service_keys {
const QString tool_data_changed = QStringLiteral("tool_data_changed");
} // namespace service_keys

} // namespace orvo
