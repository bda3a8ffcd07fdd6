/*
 * These tests cover a five-axis arm that is solved through an inner six-axis model with a
 * spherical wrist, whose forearm roll, the fourth joint, is held at zero. A target is solvable
 * only if the inner arm reaches it without that roll. Random and special poses are sent through
 * forward and inverse kinematics, and the rest checks how joints, flips and frame indexes map
 * between five and six axes.
 */
#include "robots/robot_five_axis.h"

#include <cmath>

#include <gtest/gtest.h>

#include "support/ik_round_trip.h"
#include "support/random.h"
#include "support/sample_robots.h"

namespace orvo {
namespace {

// Throws std::bad_cast if the sample is not a five-axis robot. The reference is valid only while
// the model lives.
const RobotFiveAxis& asFiveAxis(const RobotKinematics& model)
{
    return dynamic_cast<const RobotFiveAxis&>(model);
}

// All arguments except the flips are constant, with no mastering, so a difference between two such
// models comes from the flip text alone.
RobotFiveAxis withFlips(const std::string& axisFlip)
{
    const std::vector<double> lower(5, -M_PI);
    const std::vector<double> upper(5, M_PI);
    return RobotFiveAxis("generic_flips", CoupledType::NoCoupling, 0.45, 0.15, 0.6, 0.12, 0.65, 0.1, lower, upper,
                         Jps(5), axisFlip, {0, 0}, {0, 0}, {}, OQuaternion());
}

TEST(RobotFiveAxis, EverySolutionOfRandomPosesReproducesThePoseAndHoldsTheJoints)
{
    test::Random random(41151);
    // The first has mastering, flips and the flange orientation "x"; the second a J3 passive link with a
    // coupled J3 range and a base pose.
    for (const char* type : {"generic_five_axis", "generic_five_axis_plink"}) {
        SCOPED_TRACE(type);
        const auto model = test::createRobot(type);
        EXPECT_EQ(model->dof(), 5);
        for (int n = 0; n < 600; ++n) {
            const Jps q = test::drawJpsInLimits(*model, random);
            SCOPED_TRACE(q.toString());
            test::expectIkRoundTrip(*model, q);
        }
    }
    EXPECT_EQ(test::createRobot("generic_five_axis_plink")->coupledType(), CoupledType::J3Absolute);
    EXPECT_EQ(test::createRobot("generic_five_axis_plink")->j3PassiveLinkageLinksCount(), 2);
}

TEST(RobotFiveAxis, SolvesTheWristPitchAtZeroAndOtherSpecialPoses)
{
    const auto model = test::createRobot("generic_five_axis");
    const Jps base{0.3, 0.4, 1.2, 0.5, 0.2};
    // One joint of base is replaced at a time. Index 3 is the wrist pitch; at zero the inner arm's
    // forearm roll and last joint share an axis, so many pairs of them give the same pose, and the
    // solver has to find the one without roll. The values 1e-9 and -1e-7 test both sides of that
    // point.
    const struct
    {
        size_t joint;
        double value;
    } table[] = {{3, 0.0}, {3, 1e-9}, {3, -1e-7}, {3, M_PI_2}, {0, M_PI_2}, {0, -170 * M_PI / 180}, {4, M_PI}, {4, 0.0}};
    for (const auto& row : table) {
        Jps q = base;
        q[row.joint] = row.value;
        // Keeps a change of the sample's limits from looking like a failure of the solver.
        ASSERT_TRUE(model->isJpsInLimits(q));
        SCOPED_TRACE(q.toString());
        test::expectIkRoundTrip(*model, q);
    }
}

TEST(RobotFiveAxis, HasNoSolutionForAPoseThatNeedsAForearmRoll)
{
    const auto model = test::createRobot("generic_five_axis");
    const RobotSphericalWrist& six = asFiveAxis(*model).wristModel();
    for (double roll : {0.5, -0.01, 1e-3}) {
        SCOPED_TRACE(roll);
        // The roll is inserted at index 3, so the five-axis pitch 0.5 and last joint 0.2 move to
        // indexes 4 and 5. Even a roll of 1e-3 rad must leave no solution.
        const Pose target = six.calcFlangeFk(Jps{0.3, 0.4, 1.2, roll, 0.5, 0.2});
        EXPECT_TRUE(model->calcAllFlangeIkSolution(target, Jps(5)).empty());
    }
    // Without the roll the same six-axis pose is one of the five-axis arm.
    const Pose reachable = six.calcFlangeFk(Jps{0.3, 0.4, 1.2, 0.0, 0.5, 0.2});
    EXPECT_FALSE(model->calcAllFlangeIkSolution(reachable, Jps(5)).empty());
    const Pose far(OVector3d(3.0, 0.3, 0.5), OQuaternion::fromRpy(0, M_PI, 0));
    EXPECT_TRUE(model->calcAllFlangeIkSolution(far, Jps(5)).empty());
    EXPECT_EQ(model->calcJpsFlangeIk(far, Jps(5), 0).count(), 0);
}

TEST(RobotFiveAxis, GivesTheInnerModelTheFlipsWithAnUnflippedForearmRoll)
{
    const struct
    {
        const char* text;
        std::vector<uint8_t> inner;
    } table[] = {{"10101", {1, 0, 1, 0, 0, 1}}, {"", {0, 0, 0, 0, 0, 0}}, {"11", {1, 1, 0, 0, 0, 0}},
                 {"00011", {0, 0, 0, 0, 1, 1}}};
    // The first three flips keep their places, a zero goes in at index 3 and the last two move up
    // by one: "00011" sets inner indexes 4 and 5. Text that is too short counts as unflipped for
    // the joints it leaves out.
    for (const auto& row : table) {
        SCOPED_TRACE(row.text);
        const RobotFiveAxis model = withFlips(row.text);
        EXPECT_EQ(model.wristModel().axisFlip(), row.inner);
    }
}

TEST(RobotFiveAxis, ReadsTheThirdJointPoseForTheMissingForearmRoll)
{
    const auto model = test::createRobot("generic_five_axis");
    // Seen as places of a six-axis arm, place 3 is the forearm roll and reads joint pose 2 again;
    // place 4, the wrist pitch, therefore reads pose 3.
    const std::array<uint8_t, 5> indexes{0, 1, 2, 2, 3};
    EXPECT_EQ(model->jointPoseIndexes(), indexes);
    EXPECT_EQ(model->upperArmLength(), 0.6);
    EXPECT_EQ(model->algoType(), RobotKinematics::AlgoType::FiveAxis);
}

} // namespace
} // namespace orvo
