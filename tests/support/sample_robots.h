#pragma once

#include <memory>
#include <string>
#include <vector>

#include <orvo/robot_kinematics.h>

namespace orvo::test {

/// The robot types of the sample robot library, all six-axis spherical-wrist arms.
const std::vector<std::string>& sampleRobotTypes();

/// The model of @p robotType from the current robot library; throws std::runtime_error with the
/// loading failure's title when it cannot be built.
std::unique_ptr<RobotKinematics> createRobot(const std::string& robotType);

/// Joint values drawn uniformly inside the soft limits of @p model that also pass its coupled limits;
/// draws that fail are skipped (after 1000 failed draws an empty Jps).
template <typename Random>
Jps drawJpsInLimits(const RobotKinematics& model, Random& random)
{
    for (int attempt = 0; attempt < 1000; ++attempt) {
        Jps q(model.dof());
        for (uint8_t i = 0; i < model.dof(); ++i) {
            const RangeF& limit = model.joints()[i].softLimit;
            q[i] = random.uniform(limit.lower, limit.upper);
        }
        if (model.isJpsInLimits(q))
            return q;
    }
    return Jps();
}

} // namespace orvo::test
