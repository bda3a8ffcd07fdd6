/*
 * Names the robot types the tests run on and builds their models, turning a failed load into an
 * exception, so callers of createRobot get a non-null model or none at all.
 */
#include "support/sample_robots.h"

#include <stdexcept>

#include <orvo_app_util/error_desc.h>

namespace orvo::test {

const std::vector<std::string>& sampleRobotTypes()
{
    static const std::vector<std::string> types{"kuka_kr6r900sixx", "abb_irb120", "fanuc_lrmate200id", "abb_irb6660"};
    return types;
}

std::unique_ptr<RobotKinematics> createRobot(const std::string& robotType)
{
    ErrorDesc error;
    std::unique_ptr<RobotKinematics> model(RobotKinematics::create(robotType, error));
    if (!model)
        throw std::runtime_error(robotType + ": " + error.title.toStdString());
    return model;
}

} // namespace orvo::test
