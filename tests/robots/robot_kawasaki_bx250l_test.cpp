#include "robots/robot_kawasaki_bx250l.h"

#include <cmath>

#include <QJsonArray>

#include <gtest/gtest.h>

#include "kinematics/jps_to_q.h"
#include "robots/verified_solutions.h"
#include "support/ik_round_trips.h"
#include "support/random.h"
#include "support/sample_robots.h"
#include "support/temporary_robot_library.h"

namespace orvo {
namespace {

// The sample's lengths.
constexpr double d0 = 0.670, d1 = 0.250, d2 = 1.050, d3 = 0.250, d4 = 0.0, d5 = 1.300, d6 = 0.230;

double modelAngle(const RobotKinematics& model, const Jps& q, size_t i)
{
    return model.axisSign(i) * q[i] - model.mastering(i);
}

/// J5 near 0 or π, upper arm and forearm at a right angle (the arm cannot move the wrist centre along
/// the forearm), or the wrist centre near the J1 axis.
bool nearSingularity(const RobotKinematics& model, const Jps& q)
{
    const std::vector<Pose> frames = model.calcTransformOfJoints(q);
    const OVector3d c = model.basePoseInRobotFrame().inverse() * frames[4].position();
    return std::abs(std::sin(modelAngle(model, q, 4))) < 1e-3 ||
           std::abs(std::cos(modelAngle(model, q, 1) - modelAngle(model, q, 2))) < 1e-3 || std::hypot(c.x(), c.y()) < 1e-3;
}

/// The sample with mastering and a flip on every joint and a base pose.
void writeMountedVariant(test::TemporaryRobotLibrary& library)
{
    QJsonObject algo = test::TemporaryRobotLibrary::sampleAlgo("kawasaki_bx250l");
    algo["mastering_joints"] = QJsonArray{5, -10, 15, -20, 25, -30};
    algo["axis_flip"] = "111111";
    algo["robot_frame_in_robot_base_frame"] = QJsonArray{0.5, -0.2, 0.1, 0, 0, 45};
    library.writeAlgo("kawasaki_mounted", algo);
}

TEST(RobotKawasakiBX250L, ForwardKinematicsOfTheSampleMatchesAHandWorkedPose)
{
    const auto model = test::createRobot("kawasaki_bx250l");
    EXPECT_EQ(model->algoType(), RobotKinematics::AlgoType::KawasakiBX250L);
    EXPECT_EQ(model->upperArmLength(), d3 + d2);
    // Upper arm upright, forearm level, the flange's z axis along the forearm.
    const Pose expected(OVector3d(d1 + d4 + d5 + d6, 0, d0 + d2 + d3), OQuaternion::fromRpy(0, M_PI_2, 0));
    EXPECT_LE(poseDistance(model->calcFlangeFk(Jps(6)), expected), 1e-12);
    // J2 forward by a quarter turn moves the forearm down by the upper arm, level still.
    const Jps q{0, M_PI_2, 0, 0, 0, 0};
    const Pose stooped(OVector3d(d1 + d2 + d4 + d5 + d6, 0, d0 + d3), OQuaternion::fromRpy(0, M_PI_2, 0));
    EXPECT_LE(poseDistance(model->calcFlangeFk(q), stooped), 1e-12);
}

TEST(RobotKawasakiBX250L, SolvesRandomPosesOfTheSampleAndOfAMountedVariantWithMasteringOnJ2)
{
    test::TemporaryRobotLibrary library;
    writeMountedVariant(library);
    test::Random random(41130);
    for (const char* type : {"kawasaki_bx250l", "kawasaki_mounted"}) {
        SCOPED_TRACE(type);
        const auto model = test::createRobot(type);
        const int tested = test::checkIkRoundTrips(*model, random, 1500, [&](const Jps& q) {
            return nearSingularity(*model, q);
        });
        EXPECT_GT(tested, 1300);
    }
}

TEST(RobotKawasakiBX250L, SolvesWristCentresInTheXzPlaneAndLevelWithJ3)
{
    // J1 may reach a half turn.
    test::TemporaryRobotLibrary library;
    QJsonObject algo = test::TemporaryRobotLibrary::sampleAlgo("kawasaki_bx250l");
    algo["min_limits"] = QJsonArray{-270, -60, -75, -210, -125, -210};
    algo["max_limits"] = QJsonArray{270, 76, 90, 210, 125, 210};
    library.writeAlgo("kawasaki_wide", algo);
    const auto model = test::createRobot("kawasaki_wide");
    // The level arm: wrist centre at the height d0 + d3, where d2·cos q2 = d5·sin q3.
    const double q2 = 0.3;
    const double level = std::asin(d2 * std::cos(q2) / d5);
    const Jps table[] = {
        Jps(6),                                  // home of the model: J1 at 0, in the x-z plane
        Jps{0, 0.2, -0.3, 0.4, 0.5, 0.6},        // J1 at 0
        Jps{M_PI, 0.2, -0.3, 0.4, 0.5, 0.6},     // J1 at π: behind the base
        Jps{-M_PI, -0.4, 0.6, 0.4, -0.5, 0.6},   // J1 at -π
        Jps{0.4, q2, level, 0.4, 0.5, 0.6},      // level
        Jps{0.0, q2, level, 0.0, 0.0, 0.0},      // level in the x-z plane at J5 = 0
    };
    for (const Jps& q : table) {
        SCOPED_TRACE(q.toString());
        const Pose target = model->calcFlangeFk(q);
        const std::vector<Jps> solutions = model->calcAllFlangeIkSolution(target, q);
        ASSERT_FALSE(solutions.empty());
        bool found = false;
        for (const Jps& s : solutions) {
            EXPECT_LE(poseDistance(model->calcFlangeFk(s), target), 1e-9) << s.toString();
            found = found || test::sameUpToWholeTurns(s, q, 1e-9);
        }
        EXPECT_TRUE(found || q[4] == 0.0);
        const Jps best = model->calcJpsFlangeIk(target, q, 0);
        EXPECT_TRUE(best.isApprox(q, 1e-9)) << best.toString();
    }
}

TEST(RobotKawasakiBX250L, HasNoSolutionWithTheWristCentreOnTheJ1AxisOrOutOfReach)
{
    const auto model = test::createRobot("kawasaki_bx250l");
    // Flange pointing down with the wrist centre d6 above it, on the J1 axis.
    const Pose onAxis(OVector3d(0, 0, 1.0), OQuaternion::fromRpy(0, M_PI, 0));
    EXPECT_TRUE(model->calcAllFlangeIkSolution(onAxis, Jps(6)).empty());
    const Pose far(OVector3d(4.0, 0.5, 1.0), OQuaternion());
    EXPECT_TRUE(model->calcAllFlangeIkSolution(far, Jps(6)).empty());
    EXPECT_EQ(model->calcJpsFlangeIk(far, Jps(6), 0).count(), 0);
}

TEST(RobotKawasakiBX250L, SplitsJ4AndJ6AtJ5ZeroLikeTheReference)
{
    test::TemporaryRobotLibrary library;
    writeMountedVariant(library);
    for (const char* type : {"kawasaki_bx250l", "kawasaki_mounted"}) {
        SCOPED_TRACE(type);
        const auto model = test::createRobot(type);
        // J5's model angle 0, J4 and J6 flipped on both robots.
        const double j5 = model->axisSign(4) * model->mastering(4);
        const Jps q{0.3, 0.2, -0.1, 0.4, j5, -0.2};
        const Pose target = model->calcFlangeFk(q);
        const Jps reference{0.3, 0.2, -0.1, 1.0, j5, 0.1};
        const Jps best = model->calcJpsFlangeIk(target, reference, 0);
        ASSERT_EQ(best.count(), 6);
        EXPECT_LE(poseDistance(model->calcFlangeFk(best), target), 1e-9);
        EXPECT_NEAR(best[3] - reference[3], best[5] - reference[5], 1e-9);
        EXPECT_NEAR(best[3] + best[5], q[3] + q[5], 1e-9);
    }
}

TEST(RobotKawasakiBX250L, J2AloneKeepsTheForearmOrientation)
{
    test::TemporaryRobotLibrary library;
    writeMountedVariant(library);
    for (const char* type : {"kawasaki_bx250l", "kawasaki_mounted"}) {
        SCOPED_TRACE(type);
        const auto model = test::createRobot(type);
        const Jps q{0.3, 0.2, -0.1, 0.4, 0.5, -0.2};
        Jps moved = q;
        moved[1] -= 0.5;
        const std::vector<Pose> a = model->calcTransformOfJoints(q);
        const std::vector<Pose> b = model->calcTransformOfJoints(moved);
        ASSERT_EQ(a.size(), 8u);
        EXPECT_TRUE(a[2].orientation().inverse() * b[2].orientation() == OQuaternion() ||
                    (a[2].orientation().inverse() * b[2].orientation()).isApproxIdentity(1e-15));
        // The elbow pivot keeps it too, and the rear passive link stays parallel to the upper arm.
        EXPECT_TRUE((a[7].orientation().inverse() * b[7].orientation()).isApproxIdentity(1e-15));
        EXPECT_TRUE((a[1].orientation().inverse() * a[6].orientation()).isApproxIdentity(1e-15));
        EXPECT_LE(poseDistance(Pose(a[7].position()), Pose(a[1] * OVector3d(0, 0, d2))), 1e-12);
    }
}

TEST(RobotKawasakiBX250L, DescribesItsPassiveLinks)
{
    const auto model = test::createRobot("kawasaki_bx250l");
    EXPECT_EQ(model->j2PassiveLinkageLinksCount(), 2);
    EXPECT_EQ(model->linkCount(), 9u);
    const std::vector<LinkType> types{LinkType::Base,  LinkType::Base,     LinkType::UpperArm,
                                      LinkType::Forearm, LinkType::Forearm, LinkType::Wrist,
                                      LinkType::Wrist, LinkType::UpperArm, LinkType::UpperArm};
    EXPECT_EQ(model->getLinksType(), types);
    const std::array<uint8_t, 5> indexes{0, 1, 7, 3, 4};
    EXPECT_EQ(model->jointPoseIndexes(), indexes);
    // The rear passive joint sits d7 behind and d8 above J2.
    const std::vector<Pose> frames = model->calcTransformOfJoints(Jps(6));
    EXPECT_LE(poseDistance(Pose(frames[6].position()), Pose(OVector3d(-0.350, 0, d0 + 0.200))), 1e-15);
}

/// Exposes the chain map.
class ChainMapOf : public RobotKawasakiBX250L
{
public:
    using RobotKawasakiBX250L::RobotKawasakiBX250L;
    using RobotKawasakiBX250L::calcJpsToQ;
};

TEST(RobotKawasakiBX250L, ChainCoordinatesTurnTheElbowPivotBackByJ2)
{
    const OQuaternion identity;
    const ChainMapOf model("kawasaki_test", CoupledType::NoCoupling, d0, d1, d2, d3, d4, d5, d6, 0.35, 0.2,
                           std::vector<double>(6, -3.0), std::vector<double>(6, 3.0), Jps{0.1, -0.2, 0.3, 0.4, 0.5, 0.6},
                           "110011", RangeF(0, 0), identity);
    const kinematics::internal::JpsToQ map = model.calcJpsToQ();
    EXPECT_EQ(map.qSize, 7);
    EXPECT_EQ(map.jpsSize, 6);
    const Jps jps{0.3, 0.2, -0.1, 0.4, 0.5, -0.2};
    double q[7];
    for (int i = 0; i < 7; ++i)
        q[i] = i < 6 ? map.jpsScale[i] * jps[i] : 0.0;
    for (const auto& term : map.terms)
        q[term.qIndex] += term.factor * jps[term.jpsIndex];
    // The chain J1, J2, elbow pivot (J2's axis, the mastering constant in its origin), J3 to J6.
    const std::vector<RobotJoint>& j = model.joints();
    const RobotJoint pivot(OVector3d(0, 0, d2), OVector3d(0, model.mastering(1), 0), j[1].axis, -3, 3, 0);
    Pose t = j[0].calcTransform(q[0]) * j[1].calcTransform(q[1]) * pivot.calcTransform(q[2]);
    for (int i = 2; i < 6; ++i)
        t *= j[i].calcTransform(q[i + 1]);
    EXPECT_LE(poseDistance(t * Pose(OQuaternion::fromRpy(0, M_PI_2, 0)), model.calcFlangeFk(jps)), 1e-15);
}

} // namespace
} // namespace orvo
