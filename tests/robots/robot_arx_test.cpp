#include "robots/robot_arx.h"

#include <cmath>

#include <QJsonArray>

#include <gtest/gtest.h>

#include <orvo/robot_resource_loading_result.h>
#include <orvo_app_util/error_desc.h>

#include "robots/verified_solutions.h"
#include "support/ik_round_trips.h"
#include "support/random.h"
#include "support/sample_robots.h"
#include "support/temporary_robot_library.h"

namespace orvo {
namespace {

// The sample's geometry.
constexpr double g[10] = {0.0605, 0.02, 0.04, 0.264, 0.238, 0.059, 0.065, 0.02, 0.03, 0.08};
/// The flange rotation that the closed form's target frame carries.
const OQuaternion kDhFlangeRotation(0.5, 0.5, -0.5, 0.5);

double modelAngle(const RobotKinematics& model, const Jps& q, size_t i)
{
    return model.axisSign(i) * q[i] - model.mastering(i);
}

/// The wrist point of a flange pose in the base frame: g9 back along the closed form's target z axis.
Eigen::Vector3d wristPoint(const RobotKinematics& model, const Pose& flange)
{
    const Eigen::Isometry3d t =
        (model.basePoseInRobotFrame().inverse() * flange * Pose(kDhFlangeRotation).inverse()).toAffineEigen();
    return t.translation() - g[9] * t.linear().col(2);
}

/// J5 near ±π/2 or J4 at the fold, elbows in line, or the wrist point near the circle of radius g7.
bool nearSingularity(const RobotKinematics& model, const Jps& q)
{
    const Eigen::Vector3d w = wristPoint(model, model.calcFlangeFk(q));
    const double phi = std::atan2(g[5], g[4]);
    return std::abs(std::cos(modelAngle(model, q, 4))) < 1e-3 || std::abs(std::sin(modelAngle(model, q, 2) + phi)) < 1e-3 ||
           std::hypot(w.x(), w.y()) - g[7] < 1e-3;
}

ErrorDesc createFailure(const std::string& type)
{
    ErrorDesc error;
    std::unique_ptr<RobotKinematics> model(RobotKinematics::create(type, error));
    EXPECT_EQ(model, nullptr);
    return error;
}

TEST(RobotARX, ForwardKinematicsOfTheSampleMatchesAHandWorkedPose)
{
    const auto model = test::createRobot("arx_x5a");
    EXPECT_EQ(model->algoType(), RobotKinematics::AlgoType::Arx);
    EXPECT_EQ(model->upperArmLength(), g[3]);
    // At joint zero the arm is folded: the upper arm points back, the forearm forward over it, and the
    // flange keeps the base's orientation.
    const Pose expected(OVector3d(g[1] - g[3] + g[4] + g[6] + g[9], -g[7], g[0] + g[2] + g[5]), OQuaternion());
    EXPECT_LE(poseDistance(model->calcFlangeFk(Jps(6)), expected), 1e-15);
}

TEST(RobotARX, SolvesRandomPosesOfTheSampleAndOfAMountedFlippedVariant)
{
    test::TemporaryRobotLibrary library;
    QJsonObject algo = test::TemporaryRobotLibrary::sampleAlgo("arx_x5a");
    algo["mastering_joints"] = QJsonArray{10, -20, 30, -40, 50, -60};
    algo["axis_flip"] = "111111";
    algo["robot_frame_in_robot_base_frame"] = QJsonArray{0.1, 0.2, 0.3, 30, -20, 10};
    library.writeAlgo("arx_mounted", algo);
    test::Random random(41140);
    for (const char* type : {"arx_x5a", "arx_mounted"}) {
        SCOPED_TRACE(type);
        const auto model = test::createRobot(type);
        const int tested = test::checkIkRoundTrips(*model, random, 1500, [&](const Jps& q) {
            return nearSingularity(*model, q);
        });
        EXPECT_GT(tested, 1300);
    }
}

TEST(RobotARX, HasNoSolutionWithTheWristPointOnTheAxisOrWithinTheWristOffset)
{
    const auto model = test::createRobot("arx_x5a");
    const OQuaternion r = OQuaternion::fromRpy(0.3, -0.2, 0.5);
    const Eigen::Vector3d z = r.toRotationMatrix().col(2);
    for (double radius : {0.0, 0.5 * g[7]}) {
        SCOPED_TRACE(radius);
        const OVector3d p = OVector3d(radius, 0, 0.3) + OVector3d(z) * g[9];
        const Pose flange = Pose(p, r) * Pose(kDhFlangeRotation);
        EXPECT_LE((wristPoint(*model, flange) - Eigen::Vector3d(radius, 0, 0.3)).norm(), 1e-15);
        EXPECT_TRUE(model->calcAllFlangeIkSolution(flange, Jps(6)).empty());
        EXPECT_EQ(model->calcJpsFlangeIk(flange, Jps(6), 0).count(), 0);
    }
}

TEST(RobotARX, SolvesTheWristAtAQuarterTurn)
{
    const auto model = test::createRobot("arx_x5a");
    // J5 at ±π/2 and just beside it: the closed form's cos a vanishes, on both wrist branches. Where J6
    // lies parallel to J2 to J4 the reference's J6 is kept, so a reference that solves the target is the
    // best solution.
    for (double j5 : {M_PI_2, -M_PI_2, M_PI_2 + 1e-9, -M_PI_2 + 1e-7, M_PI_2 + 1e-6, -M_PI_2 - 1e-6, M_PI_2 - 3e-5}) {
        const Jps q{-2.087711, 1.695819, 0.633408, 0.288480, j5, 2.183319};
        SCOPED_TRACE(q.toString());
        const Pose target = model->calcFlangeFk(q);
        const std::vector<Jps> solutions = model->calcAllFlangeIkSolution(target, q);
        ASSERT_FALSE(solutions.empty());
        for (const Jps& s : solutions)
            EXPECT_LE(poseDistance(model->calcFlangeFk(s), target), 1e-9) << s.toString();
        const Jps best = model->calcJpsFlangeIk(target, q, 0);
        ASSERT_EQ(best.count(), 6);
        EXPECT_LE(poseDistance(model->calcFlangeFk(best), target), 1e-9);
        EXPECT_TRUE(best.isApprox(q, 1e-6)) << best.toString();
    }
}

TEST(RobotARX, AcceptsDhRowsOnlyWhenTheyDescribeTheSameArm)
{
    test::TemporaryRobotLibrary library;
    // An arm of upper arm and forearm only, whose modified-DH rows are worked out by hand.
    QJsonObject algo = test::TemporaryRobotLibrary::sampleAlgo("arx_x5a");
    algo["dh"] = QJsonArray{0, 0, 0, g[3], g[4], 0, 0, 0, 0, 0};
    algo["a"] = QJsonArray{0, 0, -g[3], g[4], 0, 0};
    algo["link"] = QJsonArray{0, 0, 0, 0, 0, 0};
    algo["theta"] = QJsonArray{0, 0, 0, 0, 90, 180};
    algo["alpha"] = QJsonArray{0, 90, 0, 0, -90, 90};
    library.writeAlgo("arx_dh", algo);
    EXPECT_NE(test::createRobot("arx_dh"), nullptr);

    const struct
    {
        const char* type;
        const char* key;
        QJsonValue value;
    } refused[] = {
        {"arx_dh_other_forearm", "a", QJsonArray{0, 0, -g[3], g[4] + 0.01, 0, 0}},
        {"arx_dh_mastered", "mastering_joints", QJsonArray{0, 5, 0, 0, 0, 0}},
        {"arx_coupled", "link4_dynamic_limits", QJsonArray{-30, 30}},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.type);
        QJsonObject changed = algo;
        changed[row.key] = row.value;
        library.writeAlgo(row.type, changed);
        const ErrorDesc error = createFailure(row.type);
        const ErrorDesc wanted =
            RobotResourceLoadingResult{RobotResourceLoadingResult::Type::AlgoFileParseFailed, row.type}.toErrorDesc();
        EXPECT_EQ(error.title, wanted.title);
        EXPECT_EQ(error.solution, wanted.solution);
    }
}

} // namespace
} // namespace orvo
