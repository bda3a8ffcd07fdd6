// Loads a robot of the sample robot library by its type, prints its flange pose at the home joints of
// its profile, then every IK solution of a flange pose and the best one for a seed, each with the
// error of its forward kinematics against the target.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <QJsonArray>

#include <orvo/joint_units.h>
#include <orvo/robot_kinematics.h>
#include <orvo/robot_resources.h>
#include <orvo/value_operators.h>
#include <orvo_app_util/error_desc.h>
#include <orvo_app_util/robot_resource_path.h>

namespace {

using namespace orvo;

std::string degrees(const Jps& q)
{
    std::string text;
    for (double v : q) {
        char number[32];
        std::snprintf(number, sizeof number, "%s%8.3f", text.empty() ? "" : " ", radToDeg(v));
        text += number;
    }
    return text;
}

void printPose(const char* label, const Pose& pose)
{
    const OVector3d rpy = pose.orientation().toRpy();
    std::printf("%s: position %.4f %.4f %.4f m, roll pitch yaw %.3f %.3f %.3f deg\n", label, pose.position().x(),
                pose.position().y(), pose.position().z(), radToDeg(rpy.x()), radToDeg(rpy.y()), radToDeg(rpy.z()));
}

/// Position error [m] and rotation error [rad] of the forward kinematics of @p q against @p target.
void printSolution(const RobotKinematics& model, const Jps& q, const Pose& target)
{
    const Pose reached = model.calcFlangeFk(q);
    const Pose difference = target.inverse() * reached;
    const double positionError = difference.position().norm();
    const double rotationError = Eigen::AngleAxisd(difference.getRotationMatrix()).angle();
    std::printf("  [deg] %s   FK error %.1e m, %.1e rad\n", degrees(q).c_str(), positionError, rotationError);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string robotType = argc > 1 ? argv[1] : "kuka_kr6r900sixx";
    ErrorDesc error;
    const std::unique_ptr<RobotKinematics> model(RobotKinematics::create(robotType, error));
    if (!model) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(error.title), qPrintable(error.solution));
        return 1;
    }
    std::printf("Robot %s from %s: %d joints\n", robotType.c_str(), qPrintable(robotResourcePath()), model->dof());

    // The profile gives the home joints in degrees.
    const QJsonArray homeDegrees = readRobotProfile(QString::fromStdString(robotType), error).value("home_jps").toArray();
    Jps home(model->dof());
    for (uint8_t i = 0; i < model->dof() && i < homeDegrees.size(); ++i)
        home[i] = degToRad(homeDegrees[i].toDouble());
    std::printf("Home joints [deg]: %s\n", degrees(home).c_str());
    printPose("Flange at home", model->calcFlangeFk(home));

    // A target away from home: the flange pose of a second joint vector.
    Jps moved = home;
    const double offsets[] = {30.0, 20.0, -25.0, 40.0, 35.0, -60.0};
    for (uint8_t i = 0; i < model->dof() && i < 6; ++i)
        moved[i] += degToRad(offsets[i]);
    const Pose target = model->calcFlangeFk(moved);
    printPose("Target flange pose", target);

    const std::vector<Jps> solutions = model->calcAllFlangeIkSolution(target, home);
    std::printf("All %zu IK solutions of the target:\n", solutions.size());
    for (const Jps& q : solutions)
        printSolution(*model, q, target);

    const Jps best = model->calcJpsFlangeIk(target, home, 0);
    if (best.empty()) {
        std::printf("No solution within the joint limits.\n");
        return 1;
    }
    std::printf("Best solution for the home joints as seed:\n");
    printSolution(*model, best, target);
    return 0;
}
