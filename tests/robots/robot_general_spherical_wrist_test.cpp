#include "robots/robot_general_spherical_wrist.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "support/ik_round_trip.h"
#include "support/kdl_ik_completeness.h"
#include "support/joint_checks.h"
#include "support/random.h"
#include "support/sample_robots.h"

namespace orvo {
namespace {

constexpr double kDeg = M_PI / 180.0;
const std::string kStaubli = "staubli_tx2_60";

/// The TX2-60's model angle of J5 at the joint values @p q (no mastering or flip on J5).
double j5ModelAngle(const Jps& q)
{
    return q[4];
}

TEST(RobotGeneralSphericalWrist, EverySolutionOfRandomPosesReproducesThePoseAndHoldsTheJoints)
{
    const auto model = test::createRobot(kStaubli);
    EXPECT_TRUE(model->isSphericalWrist());
    EXPECT_EQ(model->upperArmLength(), 0.290);
    test::Random random(41021);
    for (int n = 0; n < 1500; ++n) {
        const Jps q = test::drawJpsInLimits(*model, random);
        // At a singular wrist only J4 + J6 is determined; that case has its own test.
        if (std::abs(std::sin(j5ModelAngle(q))) < 1e-6)
            continue;
        SCOPED_TRACE(q.toString());
        test::expectIkRoundTrip(*model, q);
        EXPECT_LE(model->calcAllFlangeIkSolution(model->calcFlangeFk(q), q).size(), 8u);
    }
}

TEST(RobotGeneralSphericalWrist, SolvesSpecialArmAndWristPoses)
{
    const auto model = test::createRobot(kStaubli);
    test::Random random(41024);
    const struct
    {
        const char* what;
        Jps q;
        bool singularWrist; ///< only J4 + J6 is determined: the best solution follows the reference
        bool stretched = false;
    } table[] = {
        // J3 at 0 stretches the forearm along the upper arm (the mastering turns the model's forearm up).
        {"full stretch", Jps{0.3, 0.4, 0.0, 0.2, 0.5, 0.1}, false, true},
        {"full stretch upright", Jps{0.0, 0.0, 0.0, 0.2, 0.5, 0.1}, false, true},
        {"wrist singular", Jps{0.3, 0.4, 1.0, 0.2, 0.0, 0.1}, true},
        {"J1 at pi", Jps{M_PI, 0.4, 1.0, 0.2, 0.5, 0.1}, false},
        {"J1 at -pi/2", Jps{-M_PI_2, 0.4, 1.0, 0.2, 0.5, 0.1}, false},
        {"J4 at pi", Jps{0.3, 0.4, 1.0, M_PI, 0.5, 0.1}, false},
        {"J2 at pi/2", Jps{0.3, M_PI_2, 1.0, 0.2, 0.5, 0.1}, false},
        {"just beside zero", Jps{1e-9, 1e-9, 1e-9, 1e-9, 1e-9, 1e-9}, true},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        if (row.singularWrist) {
            test::expectSolutionsReproduce(*model, row.q, Jps(6));
            const Jps best = model->calcJpsFlangeIk(model->calcFlangeFk(row.q), row.q, 0);
            EXPECT_LE(test::flangeDistance(model->calcFlangeFk(best), model->calcFlangeFk(row.q)), 1e-9);
            EXPECT_TRUE(best.isApprox(row.q, 1e-8)) << best.toString();
        } else {
            test::expectIkRoundTrip(*model, row.q);
            // At full stretch a pose error of 1e-7, where KDL stalls, moves the joints by its root.
            if (!row.stretched) {
                EXPECT_GT(test::expectEveryKdlSolutionFound(*model, row.q, random), 0);
            }
        }
    }
}

TEST(RobotGeneralSphericalWrist, SolvesAWristCentreStraightAboveTheYAxis)
{
    // Turned so that the wrist centre has x = 0 (to rounding): the textbook J1 formula divides by it.
    const auto model = test::createRobot(kStaubli);
    const Jps start{0.0, 0.4, 1.0, 0.2, 0.5, 0.1};
    const Pose flange = model->calcFlangeFk(start);
    const Pose last = flange * Pose(OQuaternion::fromRpy(0, M_PI_2, 0)).inverse();
    const Eigen::Vector3d w = last.toAffineEigen().translation() - 0.070 * last.getRotationMatrix().col(0);
    const double turn = M_PI_2 - std::atan2(w.y(), w.x());
    const Jps q{turn, 0.4, 1.0, 0.2, 0.5, 0.1};
    test::expectIkRoundTrip(*model, q);
}

TEST(RobotGeneralSphericalWrist, HasNoSolutionNearTheJ1AxisOrOutOfReach)
{
    const auto model = test::createRobot(kStaubli);
    const OQuaternion down = OQuaternion::fromRpy(0, M_PI, 0);
    // The flange 0.070 m above a wrist centre at 0.015 m from the J1 axis, nearer than b = 0.020 m.
    for (const OVector3d& wrist : {OVector3d(0.015, 0, 0.5), OVector3d(0, 0, 0.5), OVector3d(1.2, 0.3, 0.4)}) {
        SCOPED_TRACE(wrist.x());
        const Pose target(wrist + OVector3d(0, 0, -0.070), down);
        EXPECT_TRUE(model->calcAllFlangeIkSolution(target, Jps(6)).empty());
        EXPECT_EQ(model->calcJpsFlangeIk(target, Jps(6), 0).count(), 0);
    }
}

TEST(RobotGeneralSphericalWrist, WithoutLateralOffsetGivesTheSphericalWristSolutions)
{
    const std::vector<double> lower(6, -2 * M_PI);
    const std::vector<double> upper(6, 2 * M_PI);
    const Jps mastering{0, -0.2, 0.3, 0, 0, 0.1};
    const RobotSphericalWrist plain("kuka_plain", CoupledType::NoCoupling, 0.4, 0.025, 0.455, 0.035, 0.42, 0.08, lower,
                                    upper, mastering, "100101", 0.0, {0, 0}, {0, 0}, OQuaternion(), {});
    const RobotGeneralSphericalWrist general("kuka_general", CoupledType::NoCoupling, 0.4, 0.025, 0.455, 0.035, 0.42,
                                             0.08, lower, upper, mastering, "100101", 0.0, {0, 0}, {0, 0},
                                             OQuaternion(), {});
    test::Random random(41022);
    for (int n = 0; n < 300; ++n) {
        const Jps q = test::drawJpsInLimits(plain, random);
        if (std::abs(std::sin(q[4])) < 1e-3)
            continue;
        SCOPED_TRACE(q.toString());
        const Pose target = plain.calcFlangeFk(q);
        const std::vector<Jps> expected = plain.calcAllFlangeIkSolution(target, q);
        const std::vector<Jps> actual = general.calcAllFlangeIkSolution(target, q);
        ASSERT_EQ(actual.size(), expected.size());
        for (const Jps& s : expected) {
            EXPECT_TRUE(std::any_of(actual.begin(), actual.end(),
                                    [&](const Jps& a) { return test::sameUpToWholeTurns(a, s, 1e-9); }))
                << s.toString();
        }
    }
}

TEST(RobotGeneralSphericalWrist, GivesIdenticalListsOnEveryCall)
{
    const auto model = test::createRobot(kStaubli);
    const Pose target = model->calcFlangeFk(Jps{0.3, 0.4, 100 * kDeg, 0.2, 0.5, 0.1});
    const std::vector<Jps> first = model->calcAllFlangeIkSolution(target, Jps(6));
    EXPECT_EQ(first.size(), 8u);
    EXPECT_EQ(model->calcAllFlangeIkSolution(target, Jps(6)), first);
}

} // namespace
} // namespace orvo
