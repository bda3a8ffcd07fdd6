#pragma once

#include <QString>

namespace orvo::json_keys {

// Keys of a robot's profile and of a brand's entry in the abilities file.
extern const QString home_jps;
extern const QString max_tcp_vel;
extern const QString max_tcp_acc;
extern const QString max_joint_vel;
extern const QString max_joint_acc;
extern const QString default_digital_in_range;
extern const QString default_digital_out_range;

} // namespace orvo::json_keys
