#pragma once

#include <QString>

namespace orvo::json_keys {

// Keys of the tool and tool-group JSON that only the tool module reads and writes.
extern const QString ee_model_3d_name;
extern const QString ee_collision_model_name;
extern const QString pick_point_symmetry;
extern const QString ee_bbox;
extern const QString ee_bbox_center;
extern const QString transparency;
extern const QString is_default_tool;
extern const QString is_held_workobject_fixed_to_flange;
extern const QString model_frame;
extern const QString current_tool_index;

} // namespace orvo::json_keys
