#include "robots/closed_form_solutions.h"

#include <cmath>

#include <gtest/gtest.h>

#include "robots/robot_spherical_wrist.h"
#include "support/random.h"

namespace orvo {
namespace {

RobotSphericalWrist arm(CoupledType coupling, const Jps& mastering, const std::string& flips,
                        const std::vector<double>& lower = std::vector<double>(6, -M_PI),
                        const std::vector<double>& upper = std::vector<double>(6, M_PI))
{
    return RobotSphericalWrist("test_arm", coupling, 0.4, 0.025, 0.455, 0.035, 0.42, 0.08, lower, upper, mastering,
                               flips, 0.0, RangeF(-3, 3), RangeF(-3, 3), OQuaternion(), {});
}

TEST(ModelAnglesToJps, AddsMasteringFlipsAndTheAbsoluteJ3Term)
{
    const Jps mastering{0, 0.1, 0.2, 0, 0, 0};
    const RobotSphericalWrist coupled = arm(CoupledType::J3Absolute, mastering, "");
    EXPECT_TRUE(modelAnglesToJps(coupled, Jps{0, 0.5, 0.3, 0, 0, 0}).isApprox(Jps{0, 0.6, 1.1, 0, 0, 0}, 1e-15));
    const RobotSphericalWrist flipped = arm(CoupledType::NoCoupling, Jps{0.1, 0, 0, 0, 0, -0.2}, "100001");
    EXPECT_TRUE(modelAnglesToJps(flipped, Jps{1, 2, 3, 4, 5, 6}).isApprox(Jps{-1.1, 2, 3, 4, 5, -5.8}, 1e-15));
    EXPECT_EQ(modelAnglesToJps(flipped, Jps{1, 2}).count(), 2);
}

TEST(ModelAnglesToJps, IsUndoneByDecouplingForEveryCouplingAndFlipText)
{
    test::Random random(41012);
    for (int type = 0; type <= 7; ++type) {
        for (const std::string flips : {"", "111111", "010100", "001011"}) {
            SCOPED_TRACE(std::to_string(type) + " " + flips);
            Jps mastering(6);
            for (int i = 0; i < 6; ++i)
                mastering[i] = random.uniform(-1, 1);
            const RobotSphericalWrist model = arm(static_cast<CoupledType>(type), mastering, flips);
            Jps v(6);
            for (int i = 0; i < 6; ++i)
                v[i] = random.uniform(-M_PI, M_PI);
            // Decoupled joint values are the uncoupled ones: s_i·d_i = v_i + m_i.
            const Jps d = model.decoupleJps(modelAnglesToJps(model, v));
            for (size_t i = 0; i < 6; ++i) {
                const double s = i < flips.size() && flips[i] == '1' ? -1.0 : 1.0;
                EXPECT_NEAR(s * d[i], v[i] + mastering[i], 1e-14) << i;
            }
        }
    }
}

TEST(WrapIntoJointLimitWindow, ShiftsRevoluteValuesByWholeTurnsIntoTheWindow)
{
    const auto wrapped = [](double lower, double upper, double value) {
        std::vector<RobotJoint> joints{RobotJoint(OVector3d(), OVector3d(), OVector3d(0, 0, 1), lower, upper, 0)};
        std::vector<Jps> solutions{Jps{value}};
        wrapIntoJointLimitWindow(joints, solutions);
        return solutions[0][0];
    };
    EXPECT_DOUBLE_EQ(wrapped(-M_PI, M_PI, 3.5), 3.5 - 2 * M_PI);
    EXPECT_DOUBLE_EQ(wrapped(-M_PI, M_PI, -3.5), -3.5 + 2 * M_PI);
    // Wider than a turn: the window is the turn centred on the limits.
    EXPECT_DOUBLE_EQ(wrapped(-4, 4, 3.5), 3.5 - 2 * M_PI);
    EXPECT_DOUBLE_EQ(wrapped(-4, 6, 3.5), 3.5);
    // No turn fits: the value stays.
    EXPECT_EQ(wrapped(0, 1, 4), 4);
    EXPECT_EQ(wrapped(0, 1, -2), -2);
    // Non-finite and huge values are left alone; large finite ones are still brought in, at once.
    EXPECT_TRUE(std::isnan(wrapped(-M_PI, M_PI, NAN)));
    EXPECT_EQ(wrapped(-M_PI, M_PI, INFINITY), INFINITY);
    EXPECT_EQ(wrapped(-M_PI, M_PI, 1e16), 1e16);
    const double far = wrapped(-M_PI, M_PI, 1e14);
    EXPECT_GE(far, -M_PI);
    EXPECT_LE(far, M_PI);
    EXPECT_EQ(wrapped(-INFINITY, INFINITY, 10.0), 10.0);
}

TEST(WrapIntoJointLimitWindow, EndsWhereTurningOneStepAtATimeEnds)
{
    const auto wrapped = [](double lower, double upper, double value) {
        std::vector<RobotJoint> joints{RobotJoint(OVector3d(), OVector3d(), OVector3d(0, 0, 1), lower, upper, 0)};
        std::vector<Jps> solutions{Jps{value}};
        wrapIntoJointLimitWindow(joints, solutions);
        return solutions[0][0];
    };
    const double turn = 2 * M_PI;
    // No turn of 3.8 fits into [0, 1]: stepping down from above stops at 3.8, stepping up from below
    // at 3.8 - 2π, however far away the value starts.
    EXPECT_DOUBLE_EQ(wrapped(0, 1, 3.8 + 2 * turn), 3.8);
    EXPECT_NEAR(wrapped(0, 1, 3.8 + 1000 * turn), 3.8, 1e-9);
    EXPECT_NEAR(wrapped(0, 1, 3.8 - 1000 * turn), 3.8 - turn, 1e-9);
    // A window that holds a turn of the value still receives it from afar.
    EXPECT_NEAR(wrapped(-M_PI, M_PI, 0.3 + 1e6 * turn), 0.3, 1e-8);
    EXPECT_NEAR(wrapped(-M_PI, M_PI, 0.3 - 1e6 * turn), 0.3, 1e-8);
    // An inverted soft limit: the steps down end where a turn lower would pass below the lower end.
    EXPECT_NEAR(wrapped(100, 99, 100.5 + 1000 * turn), 100.5, 1e-9);
}

TEST(WrapIntoJointLimitWindow, LeavesPrismaticJointsAndValuesBeyondTheJointListAlone)
{
    std::vector<RobotJoint> joints{RobotJoint(OVector3d(), OVector3d(), OVector3d(0, 0, 1), -1, 1, 1),
                                   RobotJoint(OVector3d(), OVector3d(), OVector3d(0, 0, 1), -M_PI, M_PI, 0)};
    std::vector<Jps> solutions{Jps{7.0, 7.0, 7.0}};
    wrapIntoJointLimitWindow(joints, solutions);
    EXPECT_EQ(solutions[0], (Jps{7.0, 7.0 - 2 * M_PI, 7.0}));
}

} // namespace
} // namespace orvo
