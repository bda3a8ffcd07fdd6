#include "robots/robot_painting_six_axis.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include <orvo/robot_resource_loading_result.h>
#include <orvo_app_util/error_desc.h>

#include "support/ik_round_trip.h"
#include "support/kdl_ik_completeness.h"
#include "support/random.h"
#include "support/sample_robots.h"
#include "support/temporary_robot_library.h"

namespace orvo {
namespace {

const std::string kPainting = "generic_painting";

/// Writes "generic_mastered": the sample with mastering on every joint and flipped axes.
void writeMasteredPainting(test::TemporaryRobotLibrary& library)
{
    QJsonObject algo = test::TemporaryRobotLibrary::sampleAlgo(QString::fromStdString(kPainting));
    algo["mastering_joints"] = QJsonArray{10, -20, 30, 40, -50, 60};
    algo["axis_flip"] = "110010";
    library.writeAlgo("generic_mastered", algo);
}

TEST(RobotPaintingSixAxis, EverySolutionOfRandomPosesReproducesThePoseAndHoldsTheJoints)
{
    test::TemporaryRobotLibrary library;
    // Mastering on J1 to J5 sits in the joint frames, J6's in the flange; the solutions must carry both.
    writeMasteredPainting(library);
    test::Random random(41161);
    for (const char* type : {"generic_painting", "generic_mastered"}) {
        SCOPED_TRACE(type);
        const auto model = test::createRobot(type);
        for (int n = 0; n < 600; ++n) {
            const Jps q = test::drawJpsInLimits(*model, random);
            SCOPED_TRACE(q.toString());
            test::expectIkRoundTrip(*model, q);
        }
    }
}

TEST(RobotPaintingSixAxis, SolvesSpecialWristPoses)
{
    const auto model = test::createRobot(kPainting);
    test::Random random(41162);
    const Jps base{0.3, 0.4, 1.2, 0.2, 0.6, 0.2};
    for (size_t joint : {0u, 3u, 4u, 5u}) {
        for (double value : {0.0, -M_PI_2, M_PI, M_PI - 1e-9, 1e-9}) {
            Jps q = base;
            q[joint] = value;
            if (!model->isJpsInLimits(q))
                continue;
            SCOPED_TRACE(q.toString());
            test::expectIkRoundTrip(*model, q);
            EXPECT_GT(test::expectEveryKdlSolutionFound(*model, q, random), 0);
        }
    }
}

TEST(RobotPaintingSixAxis, HasTheJointListOfItsGeometry)
{
    const auto model = test::createRobot(kPainting);
    EXPECT_EQ(model->upperArmLength(), 0.9);
    EXPECT_EQ(model->dof(), 6);
    EXPECT_EQ(model->algoType(), RobotKinematics::AlgoType::PaintingSixAxis);
    const std::vector<LinkType> links{LinkType::Base,  LinkType::Base,  LinkType::UpperArm, LinkType::Forearm,
                                      LinkType::Wrist, LinkType::Wrist, LinkType::Wrist};
    EXPECT_EQ(model->getLinksType(), links);
    // At zero joints the two wrist tilts cancel: the J6 frame has the base orientation.
    const Pose last = model->calcTransformOfJoints(Jps(6)).at(5);
    EXPECT_TRUE(last.orientation().isApproxIdentity(1e-15));
    // J5 sits E5 ahead of J4; J6, turned back by the tilt, lies E6 further ahead and E7 lower.
    EXPECT_NEAR(last.position().x(), 0.800 + 0.120, 1e-15);
    EXPECT_NEAR(last.position().z(), 0.500 + 0.900 - 0.085, 1e-15);
}

TEST(RobotPaintingSixAxis, RefusesGeometriesItsSolverCannotSolve)
{
    test::TemporaryRobotLibrary library;
    const QJsonObject sample = test::TemporaryRobotLibrary::sampleAlgo(QString::fromStdString(kPainting));
    const struct
    {
        const char* type;
        int index;
        double value;
    } table[] = {{"generic_e2", 1, 0.05}, {"generic_e4", 3, -0.02}, {"generic_e8", 7, 0.0}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.type);
        QJsonObject algo = sample;
        QJsonArray dh = algo["dh"].toArray();
        dh[row.index] = row.value;
        algo["dh"] = dh;
        library.writeAlgo(row.type, algo);
        ErrorDesc error;
        EXPECT_EQ(RobotKinematics::create(row.type, error), nullptr);
        const ErrorDesc wanted =
            RobotResourceLoadingResult{RobotResourceLoadingResult::Type::AlgoFileParseFailed, row.type}.toErrorDesc();
        EXPECT_EQ(error.title, wanted.title);
        EXPECT_EQ(error.solution, wanted.solution);
    }
}

TEST(RobotPaintingSixAxis, HasNoSolutionOutOfReach)
{
    const auto model = test::createRobot(kPainting);
    const Pose far(OVector3d(4.0, 0.3, 0.5), OQuaternion::fromRpy(0, M_PI, 0));
    EXPECT_TRUE(model->calcAllFlangeIkSolution(far, Jps(6)).empty());
    EXPECT_EQ(model->calcJpsFlangeIk(far, Jps(6), 0).count(), 0);
}

TEST(RobotPaintingSixAxis, KeepsTwoDistinctSolutionsCloserThanTheDeduplicationTolerance)
{
    // Near a singular pose two roots of the mastered arm lie 3e-4 rad apart, within the 0.05 degree
    // de-duplication tolerance, and both reproduce the pose exactly: neither may be merged away.
    test::TemporaryRobotLibrary library;
    writeMasteredPainting(library);
    const auto model = test::createRobot("generic_mastered");
    const Jps q{0.6122061431640291, -1.2505205808704543, -1.087217153809545,
                -0.455660845007551, 5.3066828590741491, -4.605209713529625};
    const Jps twin{0.612203236549, -1.250367012653, -1.086897016870, -0.455812838730, 5.306547, -4.605106};
    test::expectIkRoundTrip(*model, q);
    const std::vector<Jps> solutions = model->calcAllFlangeIkSolution(model->calcFlangeFk(q), Jps(6));
    EXPECT_EQ(solutions.size(), 8u);
    const auto near = [&](const Jps& s) { return test::sameUpToWholeTurns(s, twin, 1e-5); };
    EXPECT_EQ(std::count_if(solutions.begin(), solutions.end(), near), 1);
}

} // namespace
} // namespace orvo
