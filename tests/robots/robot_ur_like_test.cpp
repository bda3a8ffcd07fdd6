#include "robots/robot_ur_like.h"

#include <cmath>

#include <QJsonArray>

#include <gtest/gtest.h>

#include <orvo/robot_config.h>

#include "robots/verified_solutions.h"
#include "support/ik_round_trips.h"
#include "support/random.h"
#include "support/sample_robots.h"
#include "support/temporary_robot_library.h"

namespace orvo {
namespace {

constexpr double kDeg = M_PI / 180.0;
// The sample UR5's lengths.
constexpr double d1 = 0.089159, a2 = 0.425, a3 = 0.39225, d4 = 0.10915, d5 = 0.09465, d6 = 0.0823;

/// The model angle of joint @p i of @p q.
double modelAngle(const RobotKinematics& model, const Jps& q, size_t i)
{
    return model.axisSign(i) * q[i] - model.mastering(i);
}

/// Near J5 = 0 or π, an elbow at full stretch or folded, or J1 facing the J5 frame edge-on, neighbouring
/// solutions merge.
bool nearUrSingularity(const RobotKinematics& model, const Jps& q)
{
    const double s5 = std::sin(modelAngle(model, q, 4));
    const double s3 = std::sin(modelAngle(model, q, 2));
    const Pose flange = model.basePoseInRobotFrame().inverse() * model.calcFlangeFk(q);
    const Eigen::Isometry3d t = (flange * Pose(OQuaternion::fromAngleAxis(M_PI_2, OVector3d(1, 0, 0))).inverse()).toAffineEigen();
    const double x = t.translation().x() + d6 * t.linear()(0, 1);
    const double y = t.translation().y() + d6 * t.linear()(1, 1);
    return std::abs(s5) < 1e-3 || std::abs(s3) < 1e-3 || std::hypot(x, y) - d4 < 1e-3;
}

/// The sample UR5 with mastering and a flip on every joint, narrower limits and a base pose.
void writeMountedUr5(test::TemporaryRobotLibrary& library)
{
    QJsonObject algo = test::TemporaryRobotLibrary::sampleAlgo("ur_ur5");
    algo["mastering_joints"] = QJsonArray{10, -80, 15, -95, 20, -30};
    algo["axis_flip"] = "111111";
    algo["min_limits"] = QJsonArray{-170, -200, -160, -250, -170, -350};
    algo["max_limits"] = QJsonArray{190, 160, 160, 110, 170, 350};
    algo["robot_frame_in_robot_base_frame"] = QJsonArray{0.1, -0.2, 0.3, 10, 20, 30};
    library.writeAlgo("ur_mounted", algo);
}

TEST(RobotUrLike, ForwardKinematicsOfTheSampleMatchesAHandWorkedPose)
{
    const auto model = test::createRobot("ur_ur5");
    EXPECT_TRUE(model->isUrLike());
    EXPECT_EQ(model->upperArmLength(), a2);
    // Joint zero lies a quarter turn from the upright model zero in J2 and J4: the arm stretched
    // along x, the J4 frame turned by a half turn about y, the flange's z axis along -y.
    const Pose flange = model->calcFlangeFk(Jps(6));
    const Pose expected(OVector3d(a2 + a3, -d4 - d6, d1 - d5),
                        OQuaternion::fromAngleAxis(M_PI, OVector3d(0, 1, 0)) *
                            OQuaternion::fromAngleAxis(M_PI_2, OVector3d(1, 0, 0)));
    EXPECT_LE(poseDistance(flange, expected), 1e-12);
}

TEST(RobotUrLike, SolvesRandomPosesOfTheSampleAndOfAMountedFlippedVariant)
{
    test::TemporaryRobotLibrary library;
    writeMountedUr5(library);
    test::Random random(61040);
    for (const char* type : {"ur_ur5", "ur_mounted"}) {
        SCOPED_TRACE(type);
        const auto model = test::createRobot(type);
        const int tested = test::checkIkRoundTrips(*model, random, 1500, [&](const Jps& q) {
            return nearUrSingularity(*model, q);
        });
        EXPECT_GT(tested, 1300);
    }
}

TEST(RobotUrLike, FindsEightSolutionsAwayFromSingularities)
{
    const auto model = test::createRobot("ur_ur5");
    const Jps q{0.3, -1.2, 1.1, -0.9, 0.8, 0.4};
    const std::vector<Jps> solutions = model->calcAllFlangeIkSolution(model->calcFlangeFk(q), q);
    EXPECT_EQ(solutions.size(), 8u);
}

TEST(RobotUrLike, SolvesBothJ5SignsAtJ5Zero)
{
    const auto model = test::createRobot("ur_ur5");
    const Jps q{0.3, -1.2, 1.1, -0.9, 0.0, 0.4};
    const Pose target = model->calcFlangeFk(q);
    const std::vector<Jps> solutions = model->calcAllFlangeIkSolution(target, q);
    bool positive = false, negative = false;
    for (const Jps& s : solutions) {
        EXPECT_LE(poseDistance(model->calcFlangeFk(s), target), 1e-9) << s.toString();
        positive = positive || !std::signbit(s[4]);
        negative = negative || std::signbit(s[4]);
    }
    EXPECT_TRUE(positive);
    EXPECT_TRUE(negative);
    // The best solution keeps the pose; J4 and J6 may share their turn differently.
    const Jps best = model->calcJpsFlangeIk(target, q, 0);
    ASSERT_EQ(best.count(), 6);
    EXPECT_LE(poseDistance(model->calcFlangeFk(best), target), 1e-9);
}

// J5 at and beside 0, ±π and ±2π: J6 lies along J2 to J4, J5 comes from atan2 of its sine and cosine
// terms, and J6 keeps the reference's angle where only the sum of J4 and J6 is fixed, so the reference
// itself is found.
TEST(RobotUrLike, FindsTheReferenceAtAndBesideTheWristSingularity)
{
    const auto model = test::createRobot("ur_ur5");
    const auto expectFindsItself = [&](const Jps& q) {
        SCOPED_TRACE(q.toString());
        ASSERT_TRUE(model->isJpsInLimits(q));
        const Pose target = model->calcFlangeFk(q);
        bool found = false;
        for (const Jps& s : model->calcAllFlangeIkSolution(target, q)) {
            EXPECT_LE(poseDistance(model->calcFlangeFk(s), target), 1e-9) << s.toString();
            found = found || test::sameUpToWholeTurns(s, q, 1e-6);
        }
        EXPECT_TRUE(found);
        EXPECT_TRUE(model->calcJpsFlangeIk(target, q, 0).isApprox(q, 1e-6));
    };
    for (double j5 : {0.0, 1e-9, -1e-6, 3e-5, M_PI, -M_PI, M_PI - 1e-9, -2 * M_PI, 2 * M_PI - 1e-6}) {
        for (Jps q : {Jps{1.570797, 3.141594, 0.3, -0.00003, 0.0, -3.115859}, Jps{-1.61, -6.07, 4.31, -4.92, 0.0, 4.75}}) {
            q[4] = j5;
            expectFindsItself(q);
        }
    }
    // The elbow stretched as well.
    for (double j5 : {0.0, -2 * M_PI})
        expectFindsItself(Jps{1.570797, 3.141594, 0.0, -0.00003, j5, -3.115859});
    // A reference whose J6 puts the wrist out of reach of the nearly stretched arm: J6 at 0 still solves it.
    const Jps q{0.3, -1.2, 0.001, -0.9, 0.0, 0.0};
    EXPECT_TRUE(model->calcJpsFlangeIk(model->calcFlangeFk(q), Jps{0.3, -1.2, 0.001, -0.9, 0.0, 2.5}, 0).isApprox(q, 1e-6));
}

TEST(RobotUrLike, HasNoSolutionWithTheJ5FrameWithinD4OfTheJ1Axis)
{
    const auto model = test::createRobot("ur_ur5");
    // Flange pointing down with its J5 frame 5 cm from the J1 axis.
    const Pose down(OVector3d(0.03, 0.04, 0.3 - d6), OQuaternion::fromAngleAxis(M_PI, OVector3d(1, 0, 0)));
    EXPECT_TRUE(model->calcAllFlangeIkSolution(down, Jps(6)).empty());
    EXPECT_EQ(model->calcJpsFlangeIk(down, Jps(6), 0).count(), 0);
    const Pose far(OVector3d(1.5, 0.2, 0.3), OQuaternion());
    EXPECT_TRUE(model->calcAllFlangeIkSolution(far, Jps(6)).empty());
}

TEST(RobotUrLike, KeepsEqualElbowsAtFullStretch)
{
    const auto model = test::createRobot("ur_ur5");
    // J3 at its model zero: upper arm and forearm in line.
    const Jps q{0.3, -0.7, 0.0, -0.9, 0.8, 0.4};
    const Pose target = model->calcFlangeFk(q);
    const std::vector<Jps> solutions = model->calcAllFlangeIkSolution(target, q);
    ASSERT_FALSE(solutions.empty());
    int stretched = 0;
    for (const Jps& s : solutions) {
        EXPECT_LE(poseDistance(model->calcFlangeFk(s), target), 1e-9) << s.toString();
        stretched += std::abs(std::remainder(s[2], 2 * M_PI)) < 1e-6;
    }
    // Both elbow branches of the J1 and J5 values of q reach the pose stretched; they are not merged.
    EXPECT_GE(stretched, 2);
    EXPECT_EQ(stretched % 2, 0);
}

TEST(RobotUrLike, ShoulderAndElbowOffsetsMoveTheJointFramesOnly)
{
    test::TemporaryRobotLibrary library;
    QJsonObject algo = test::TemporaryRobotLibrary::sampleAlgo("ur_ur5");
    algo["shoulder_offset"] = 0.3;
    algo["elbow_offset"] = -0.05;
    library.writeAlgo("ur_offsets", algo);
    const auto sample = test::createRobot("ur_ur5");
    const auto moved = test::createRobot("ur_offsets");
    const Jps q{0.3, -1.2, 1.1, -0.9, 0.8, 0.4};
    EXPECT_LE(poseDistance(sample->calcFlangeFk(q), moved->calcFlangeFk(q)), 1e-15);
    const Pose target = sample->calcFlangeFk(q);
    EXPECT_EQ(sample->calcAllFlangeIkSolution(target, q), moved->calcAllFlangeIkSolution(target, q));
    const std::vector<Pose> a = sample->calcTransformOfJoints(q);
    const std::vector<Pose> b = moved->calcTransformOfJoints(q);
    ASSERT_EQ(a.size(), 6u);
    ASSERT_EQ(b.size(), 6u);
    EXPECT_GT(poseDistance(a[1], b[1]), 0.1);
    EXPECT_LE(poseDistance(a[5], b[5]), 1e-15);
}

TEST(RobotUrLike, CountsTheJ4LinkAsAWristLink)
{
    const auto model = test::createRobot("ur_ur5");
    const std::vector<LinkType> expected{LinkType::Base, LinkType::Base, LinkType::UpperArm, LinkType::Forearm,
                                         LinkType::Wrist, LinkType::Wrist, LinkType::Wrist};
    EXPECT_EQ(model->getLinksType(), expected);
}

TEST(RobotUrLike, DefaultTcpSpeedIsThreeUpperArmLengths)
{
    const RobotConfig config(QStringLiteral("ur_ur5"));
    ASSERT_NE(config.kinematics, nullptr);
    EXPECT_DOUBLE_EQ(config.maxTcpVel, 3 * a2);
    EXPECT_EQ(config.homeJps, (Jps{0, -90 * kDeg, 0, -90 * kDeg, 0, 0}));
}

} // namespace
} // namespace orvo
