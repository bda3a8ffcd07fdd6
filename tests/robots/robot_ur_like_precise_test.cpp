#include "robots/robot_ur_like_precise.h"

#include <cmath>
#include <random>
#include <stdexcept>

#include <QJsonArray>

#include <gtest/gtest.h>

#include <orvo/robot_resource_loading_result.h>

#include "robots/verified_solutions.h"
#include "support/random.h"
#include "support/sample_robots.h"
#include "support/temporary_robot_library.h"

namespace orvo {
namespace {

/// A pose away from the arm's singularities, with eight distinct solutions.
const Jps kOrdinaryPose{0.3, -1.2, 1.1, -0.9, 0.8, 0.4};

/// The sample's nominal arm as a plain UR-like model (same lengths, offsets, mastering and flips).
void writeNominalArm(test::TemporaryRobotLibrary& library)
{
    QJsonObject algo = test::TemporaryRobotLibrary::sampleAlgo("ur_ur5_precise");
    algo["algo_type"] = "UR_UR5_Like";
    for (const char* key : {"a", "link", "theta", "alpha"})
        algo.remove(key);
    library.writeAlgo("ur_nominal", algo);
}

/// The sample mounted with a base pose and J1 held to one side.
void writeMountedArm(test::TemporaryRobotLibrary& library)
{
    QJsonObject algo = test::TemporaryRobotLibrary::sampleAlgo("ur_ur5_precise");
    algo["min_limits"] = QJsonArray{-90, -360, -360, -360, -360, -360};
    algo["max_limits"] = QJsonArray{90, 360, 360, 360, 360, 360};
    algo["robot_frame_in_robot_base_frame"] = QJsonArray{0.1, -0.2, 0.3, 10, 20, 30};
    library.writeAlgo("ur_precise_mounted", algo);
}

Jps randomJps(test::Random& random, double lower, double upper)
{
    Jps q;
    for (int i = 0; i < 6; ++i)
        q.push_back(random.uniform(lower, upper));
    return q;
}

/// All IK solutions of the flange pose of @p q: at least one, each reproducing the pose to 1e-9.
void expectExactSolutionsOf(const RobotKinematics& model, const Jps& q)
{
    const Pose target = model.calcFlangeFk(q);
    const std::vector<Jps> all = model.calcAllFlangeIkSolution(target, q);
    EXPECT_FALSE(all.empty());
    for (const Jps& s : all)
        EXPECT_LE(poseDistance(model.calcFlangeFk(s), target), 1e-9) << s.toString();
}

TEST(RobotURLikePrecise, SolvesFkTargetsWithEveryReturnedSolutionOnTheTarget)
{
    test::TemporaryRobotLibrary library;
    writeMountedArm(library);
    test::Random random(41050);
    for (const char* type : {"ur_ur5_precise", "ur_precise_mounted"}) {
        SCOPED_TRACE(type);
        const auto model = test::createRobot(type);
        EXPECT_TRUE(model->isUrLike());
        for (int k = 0; k < 10; ++k) {
            Jps q = randomJps(random, -M_PI, M_PI);
            q[0] = random.uniform(-1.4, 1.4);
            SCOPED_TRACE(q.toString());
            const Pose target = model->calcFlangeFk(q);
            expectExactSolutionsOf(*model, q);

            Jps near = q;
            for (int i = 0; i < 6; ++i)
                near[i] += 0.05;
            for (int constraint : {0, 1}) {
                const Jps best = model->calcJpsFlangeIk(target, near, constraint);
                if (constraint == 1 && best.count() == 0)
                    continue; // the posture may have no solution
                ASSERT_EQ(best.count(), 6);
                EXPECT_LE(poseDistance(model->calcFlangeFk(best), target), 1e-9) << best.toString();
                EXPECT_TRUE(model->isJpsInLimits(best)) << best.toString();
            }
        }
    }
}

// Joints at 0, ±π/2 and π with the elbow stretched (J3 = 0) and the wrist singular (J5 = 0 or π):
// the numerical solver gives up within a few 1e-4 of the solution from every seed, and only the
// refinement of those results reaches the target (before, every one of these came back empty).
TEST(RobotURLikePrecise, SingularSpecialPosesStillGiveExactSolutions)
{
    const auto model = test::createRobot("ur_ur5_precise");
    const double h = M_PI / 2;
    const Jps poses[] = {{-h, h, 0, -h, 0, 0}, {h, M_PI, 0, -h, 0, 0}, {-h, M_PI, 0, -h, 0, 0}, {0, 0, 0, -h, M_PI, 0}};
    for (const Jps& q : poses) {
        SCOPED_TRACE(q.toString());
        expectExactSolutionsOf(*model, q);
    }
}

TEST(RobotURLikePrecise, CalibratedArmDiffersFromTheNominalOne)
{
    test::TemporaryRobotLibrary library;
    writeNominalArm(library);
    const auto precise = test::createRobot("ur_ur5_precise");
    const auto nominal = test::createRobot("ur_nominal");
    const Jps q = kOrdinaryPose;
    const double distance = poseDistance(precise->calcFlangeFk(q), nominal->calcFlangeFk(q));
    // A calibration of the size of a real one: the nominal closed form alone misses the target.
    EXPECT_GT(distance, 1e-4);
    EXPECT_LT(distance, 5e-3);
    // The joint frames of the posture evaluation stay the nominal ones.
    const std::vector<Pose> frames = precise->calcTransformOfJoints(q);
    const std::vector<Pose> expected = nominal->calcTransformOfJoints(q);
    ASSERT_EQ(frames.size(), 6u);
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_LE(poseDistance(frames[i], expected[i]), 1e-12) << i;
}

TEST(RobotURLikePrecise, AllSolutionsDoNotDependOnTheReference)
{
    const auto model = test::createRobot("ur_ur5_precise");
    const Jps q = kOrdinaryPose;
    const Pose target = model->calcFlangeFk(q);
    const std::vector<Jps> fromQ = model->calcAllFlangeIkSolution(target, q);
    const std::vector<Jps> fromNothing = model->calcAllFlangeIkSolution(target, Jps());
    const std::vector<Jps> fromOther = model->calcAllFlangeIkSolution(target, Jps{3, 2, 1, 0, -1, -2});
    ASSERT_FALSE(fromQ.empty());
    ASSERT_EQ(fromNothing.size(), fromQ.size());
    ASSERT_EQ(fromOther.size(), fromQ.size());
    for (size_t i = 0; i < fromQ.size(); ++i) {
        for (int j = 0; j < 6; ++j) {
            EXPECT_EQ(fromNothing[i][j], fromQ[i][j]);
            EXPECT_EQ(fromOther[i][j], fromQ[i][j]);
        }
    }
}

TEST(RobotURLikePrecise, SingleModeReturnsTheSolutionFromTheReference)
{
    const auto model = test::createRobot("ur_ur5_precise");
    const Jps q = kOrdinaryPose;
    const Pose target = model->calcFlangeFk(q);
    Jps near = q;
    near[5] += 0.02;
    const Jps best = model->calcJpsFlangeIk(target, near, 0);
    ASSERT_EQ(best.count(), 6);
    for (int j = 0; j < 6; ++j)
        EXPECT_NEAR(best[j], q[j], 1e-7) << j;
}

TEST(RobotURLikePrecise, SingleModeFindsASolutionWithinTheLimitsFromAReferenceBeyondThem)
{
    test::TemporaryRobotLibrary library;
    writeMountedArm(library);
    const auto wide = test::createRobot("ur_ur5_precise");
    const auto mounted = test::createRobot("ur_precise_mounted");
    const Jps q = kOrdinaryPose;
    const Pose target = mounted->calcFlangeFk(q);
    // A solution on the other side of J1, which the mounted arm's limits exclude: single mode must go on
    // to the seeds rather than end with what the reference gives.
    const Pose inBase = mounted->basePoseInRobotFrame().inverse() * target;
    Jps outside;
    for (const Jps& s : wide->calcAllFlangeIkSolution(inBase, Jps())) {
        if (std::cos(s[0] - q[0]) < 0.0)
            outside = s;
    }
    ASSERT_EQ(outside.count(), 6);
    const Jps best = mounted->calcJpsFlangeIk(target, outside, 0);
    ASSERT_EQ(best.count(), 6);
    EXPECT_LE(poseDistance(mounted->calcFlangeFk(best), target), 1e-9) << best.toString();
    EXPECT_TRUE(mounted->isJpsInLimits(best)) << best.toString();
}

TEST(RandomIkSeeds, DrawTwoEngineOutputsPerValueFromTheTargetsSquaredLength)
{
    // 1000 × 0.3285 truncates to 328.
    const Pose target(OVector3d(std::sqrt(0.3285), 0.0, 0.0), OQuaternion::fromAngleAxis(0.7, OVector3d(0, 0, 1)));
    const std::vector<Jps> seeds = randomIkSeeds(target, 6);
    ASSERT_EQ(seeds.size(), 8u);
    std::mt19937 engine(328);
    for (const Jps& seed : seeds) {
        ASSERT_EQ(seed.count(), 6);
        for (int j = 0; j < 6; ++j) {
            const double r1 = engine();
            const double r2 = engine();
            const double u = (r1 + r2 * 4294967296.0) / 18446744073709551616.0;
            EXPECT_EQ(seed[j], 2.0 * M_PI * u - M_PI) << j;
        }
    }
    // Only the position counts; beyond a seed's seven places a value throws.
    const std::vector<Jps> turned = randomIkSeeds(Pose(target.position(), OQuaternion()), 6);
    EXPECT_EQ(turned[7][5], seeds[7][5]);
    EXPECT_EQ(randomIkSeeds(Pose(OVector3d(NAN, 0.0, 0.0), OQuaternion()), 6).size(), 8u);
    EXPECT_THROW(randomIkSeeds(target, 8), std::out_of_range);
}

TEST(RobotURLikePrecise, GivesNothingOutOfReach)
{
    const auto model = test::createRobot("ur_ur5_precise");
    const Pose far(OVector3d(10.0, 0.0, 0.0), OQuaternion());
    EXPECT_TRUE(model->calcAllFlangeIkSolution(far, Jps()).empty());
    EXPECT_EQ(model->calcJpsFlangeIk(far, Jps(6), 0).count(), 0);
}

TEST(RobotURLikePrecise, RefusesRowsOrPosturesFarFromTheNominalArm)
{
    test::TemporaryRobotLibrary library;
    const QJsonObject sample = test::TemporaryRobotLibrary::sampleAlgo("ur_ur5_precise");
    QJsonObject longForearm = sample;
    longForearm["link"] = QJsonArray{0.08921, 0.0001, -0.0002, 0.11918, 0.09462, 0.08235};
    QJsonObject otherMastering = sample;
    otherMastering["mastering_joints"] = QJsonArray{0, 90, 0, 90, 0, 0};
    QJsonObject tilted = sample;
    tilted["theta"] = QJsonArray{0, 0.02, -0.03, 0.01, 0.8, 0.02};
    const std::pair<QString, QJsonObject> cases[] = {
        {"ur_long", longForearm}, {"ur_mastering", otherMastering}, {"ur_tilted", tilted}};
    for (const auto& [type, algo] : cases) {
        SCOPED_TRACE(type.toStdString());
        library.writeAlgo(type, algo);
        ErrorDesc error;
        std::unique_ptr<RobotKinematics> model(RobotKinematics::create(type.toStdString(), error));
        EXPECT_EQ(model, nullptr);
        const ErrorDesc expected =
            RobotResourceLoadingResult{RobotResourceLoadingResult::Type::AlgoFileParseFailed, type}.toErrorDesc();
        EXPECT_EQ(error.title, expected.title);
        EXPECT_EQ(error.solution, expected.solution);
    }
}

} // namespace
} // namespace orvo
