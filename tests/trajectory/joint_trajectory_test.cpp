/*
 * Checks how a straight motion in joint space is split into samples and timed. sampleJointMotion()
 * halves the segment until neighbouring samples differ by at most 4·step in each joint and at most
 * step in each frame origin, which it gets from a callback. The time stamps run from zero to the
 * total time of a trapezoidal profile over the largest joint change. calcTrajJoint() applies the
 * same rules to an arm model and adds the TCP pose of each sample. Motions that cannot be sampled
 * within the limits are refused with std::invalid_argument.
 */
#include "trajectory/joint_trajectory.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include <gtest/gtest.h>

#include <orvo/value_operators.h>

#include "support/random.h"
#include "support/six_axis_arm.h"
#include "trajectory/trapezoidal_profile.h"

namespace orvo {
namespace {

// Joint frame origins of a planar arm of three revolute joints about z with links 0.5 and 0.4: frame 1
// sits at the end of the first link, frame 2 at the end of the second; the last joint moves no origin.
void planarOrigins(const Jps& q, std::vector<OVector3d>& origins)
{
    // Writes by index, so the caller must pass a vector that already has three entries. Only q[0]
    // and q[1] are read, which lets a test pass a joint vector of two values.
    origins[0] = OVector3d();
    origins[1] = OVector3d(0.5 * std::cos(q[0]), 0.5 * std::sin(q[0]), 0.0);
    origins[2] = origins[1] + OVector3d(0.4 * std::cos(q[0] + q[1]), 0.4 * std::sin(q[0] + q[1]), 0.0);
}

Trajectory sample(const Jps& from, const Jps& to, double step, double velMax = 1.0, double accMax = 2.0)
{
    return sampleJointMotion(3, from, to, velMax, accMax, step, planarOrigins);
}

// Returns the text of the refusal, or "no exception" if the motion was accepted; an exception of
// another type is not caught and fails the test. Speed 0.5 and acceleration 2 are fixed here and
// appear in the expected messages, whatever the actual reason. The origins parameter is a plain
// function pointer, so a lambda passed to it must have no captures.
std::string invalidArgumentText(const Jps& from, const Jps& to, double step,
                                void (*origins)(const Jps&, std::vector<OVector3d>&) = planarOrigins)
{
    try {
        sampleJointMotion(3, from, to, 0.5, 2.0, step, origins);
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "no exception";
}

TEST(SampleJointMotion, EqualEndsGiveTheGoalAtTimeZero)
{
    // Doubles near 0.3 are about 5.6e-17 apart, so adding 1e-17 rounds back to 0.3 and both ends
    // are equal. A single sample results, not two with the same time.
    const Trajectory traj = sample(Jps{0.1, 0.2, 0.3}, Jps{0.1, 0.2, 0.3 + 1e-17}, 0.01);
    ASSERT_EQ(traj.size(), 1u);
    EXPECT_EQ(traj.timeStamps(), std::vector<double>{0.0});
    EXPECT_EQ(traj.jpsSequence().front(), (Jps{0.1, 0.2, 0.3 + 1e-17}));
}

TEST(SampleJointMotion, SmallMotionIsTheStartAndTheGoal)
{
    const Jps from{0.1, 0.2, 0.3};
    const Jps to{0.1, 0.2, 0.5};
    // The last joint moves by 0.2, exactly 4 · 0.05, and moves no frame origin, so neither bound
    // asks for a halving.
    const Trajectory traj = sample(from, to, 0.05);
    ASSERT_EQ(traj.size(), 2u);
    EXPECT_EQ(traj.jpsSequence(), (std::vector<Jps>{from, to}));
    EXPECT_EQ(traj.timeStamps()[0], 0.0);
    EXPECT_DOUBLE_EQ(traj.timeStamps()[1], TrapezoidalProfile(0.2, 1.0, 2.0).totalTime);
}

TEST(SampleJointMotion, JointBoundHalvesAMotionThatMovesNoOrigin)
{
    // 0.5 rad of the last joint with step 0.1: 4·step = 0.4 forces one halving.
    const Trajectory traj = sample(Jps{0.0, 0.0, 0.0}, Jps{0.0, 0.0, 0.5}, 0.1);
    ASSERT_EQ(traj.size(), 3u);
    // Exact comparison is possible because 0.25 and 0.5 have exact binary forms.
    EXPECT_EQ(traj.jpsSequence()[0][2], 0.0);
    EXPECT_EQ(traj.jpsSequence()[1][2], 0.25);
    EXPECT_EQ(traj.jpsSequence()[2][2], 0.5);
}

TEST(SampleJointMotion, BoundsAreInclusive)
{
    // A joint change of exactly 4·step.
    EXPECT_EQ(sample(Jps{0.0, 0.0, 0.0}, Jps{0.0, 0.0, 0.5}, 0.125).size(), 2u);
    // A frame displacement of exactly step: the second link turned by a right angle moves frame 2 by
    // 0.4·√2; a step of that length in double precision.
    const double step = (OVector3d(0.9, 0.0, 0.0) - OVector3d(0.5, 0.4, 0.0)).norm();
    // The callback returns fixed positions instead of sines and cosines, so the displacement of
    // frame 2 comes out as the very same double as step. The joint bound plays no part: 4·step is
    // about 2.26, more than π/2.
    const Trajectory traj = sampleJointMotion(
        3, Jps{0.0, 0.0, 0.0}, Jps{0.0, M_PI / 2, 0.0}, 1.0, 1.0, step, [](const Jps& q, std::vector<OVector3d>& o) {
            o[0] = OVector3d();
            o[1] = OVector3d(0.5, 0.0, 0.0);
            o[2] = q[1] == 0.0 ? OVector3d(0.9, 0.0, 0.0) : OVector3d(0.5, 0.4, 0.0);
        });
    EXPECT_EQ(traj.size(), 2u);
}

TEST(SampleJointMotion, RandomMotionsKeepTheBisectionInvariants)
{
    test::Random random(3);
    for (int trial = 0; trial < 200; ++trial) {
        const Jps from{random.uniform(-3, 3), random.uniform(-3, 3), random.uniform(-3, 3)};
        const Jps to{random.uniform(-3, 3), random.uniform(-3, 3), random.uniform(-3, 3)};
        const double step = random.uniform(0.005, 0.2);
        SCOPED_TRACE(testing::Message() << "trial " << trial << " from " << from.toString() << " to "
                                        << to.toString() << " step " << step);
        const Trajectory traj = sample(from, to, step, 1.5, 3.0);
        ASSERT_GE(traj.size(), 2u);
        ASSERT_EQ(traj.timeStamps().size(), traj.size());
        EXPECT_TRUE(traj.tcpPoses().empty());
        EXPECT_EQ(traj.jpsSequence().front(), from);
        EXPECT_EQ(traj.jpsSequence().back(), to);
        EXPECT_EQ(traj.timeStamps().front(), 0.0);

        // The joint with the largest change sets the duration of the whole motion. It also serves
        // below to recover each sample's fraction, since its change is the largest available
        // divisor.
        double distance = 0.0;
        int largest = 0;
        for (int j = 0; j < 3; ++j) {
            if (std::abs(to[j] - from[j]) > distance) {
                distance = std::abs(to[j] - from[j]);
                largest = j;
            }
        }
        EXPECT_EQ(traj.timeStamps().back(), TrapezoidalProfile(distance, 1.5, 3.0).totalTime);

        std::vector<OVector3d> a(3);
        std::vector<OVector3d> b(3);
        for (size_t k = 1; k < traj.size(); ++k) {
            const Jps& previous = traj.jpsSequence()[k - 1];
            const Jps& q = traj.jpsSequence()[k];
            ASSERT_GT(traj.timeStamps()[k], traj.timeStamps()[k - 1]) << k;
            planarOrigins(previous, a);
            planarOrigins(q, b);
            for (int j = 0; j < 3; ++j) {
                // The origins are recomputed here, hence the small relative margin for rounding;
                // the joint bound below is checked without one.
                ASSERT_LE((b[j] - a[j]).norm(), step * (1.0 + 1e-12)) << k;
                ASSERT_LE(std::abs(q[j] - previous[j]), 4.0 * step) << k;
            }
            // On the straight segment at a dyadic fraction of it.
            const double fraction = (q[largest] - from[largest]) / (to[largest] - from[largest]);
            // One fraction, taken from the largest joint, must fit all three joints, so every
            // sample lies on the straight line between the ends.
            for (int j = 0; j < 3; ++j)
                ASSERT_NEAR(q[j], from[j] + fraction * (to[j] - from[j]), 1e-12) << k;
            // Repeated halving gives only fractions of the form m / 2^d. Multiplying by 2^30 turns
            // those with d up to 30 into whole numbers, for example 3/8 into 402653184. Rounding
            // errors near 1e-16 grow to about 1e-7 by this, well inside the tolerance of 1e-4.
            const double scaled = std::ldexp(fraction, 30);
            ASSERT_NEAR(scaled, std::round(scaled), 1e-4) << k;
        }
    }
}

TEST(SampleJointMotion, RefusesBadParametersAndTooManySamples)
{
    const Jps from{0.0, 0.0, 0.0};
    const Jps to{1.0, 0.0, 0.0};
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(invalidArgumentText(from, to, 0.0), "Invalid vel_max:0.500000 or acc_max:2.000000");
    EXPECT_EQ(invalidArgumentText(from, to, inf), "Invalid vel_max:0.500000 or acc_max:2.000000");
    // The joint bound alone would need 2.5 million samples.
    EXPECT_EQ(invalidArgumentText(from, to, 1e-7), "Invalid vel_max:0.500000 or acc_max:2.000000");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Non-finite ends, also where the other joints stand still or move.
    for (const auto& [start, goal] : {std::pair{from, Jps{inf, 0.0, 0.0}}, std::pair{from, Jps{nan, 0.0, 0.0}},
                                      std::pair{Jps{nan, 0.0, 0.0}, to}, std::pair{from, Jps{1.0, nan, 0.0}},
                                      std::pair{Jps{0.0, 0.0, -inf}, Jps{0.0, 0.0, -inf}}}) {
        // The last pair has the same infinite value at both ends; it must be refused as well and
        // not pass as a motion that stands still.
        SCOPED_TRACE(start.toString() + " -> " + goal.toString());
        EXPECT_EQ(invalidArgumentText(start, goal, 0.01), "Invalid vel_max:0.500000 or acc_max:2.000000");
    }
    // The frames need more than a million samples though the joint bound needs few: refused by
    // their start-to-goal distance (0.86 m at 0.5e-6) or, along their arcs (0.9 m at 0.88e-6), as
    // the samples pass the bound.
    EXPECT_EQ(invalidArgumentText(from, to, 0.5e-6), "Invalid vel_max:0.500000 or acc_max:2.000000");
    // At this step the straight distance of 0.863 m asks for about 981,000 samples, still under a
    // million, but the arc of 0.9 m for about 1,023,000. The refusal can therefore come only while
    // the motion is being divided.
    EXPECT_EQ(invalidArgumentText(from, to, 0.88e-6), "Invalid vel_max:0.500000 or acc_max:2.000000");
}

TEST(SampleJointMotion, RefusesAFrameJumpThatNoHalvingResolves)
{
    // Frame 1 leaps by a metre at J1 = 0.3: the halvings end at the depth bound, not in a loop.
    const auto jumping = [](const Jps& q, std::vector<OVector3d>& o) {
        o[0] = OVector3d();
        o[1] = OVector3d(q[0] < 0.3 ? 0.0 : 1.0, 0.0, 0.0);
        o[2] = o[1];
    };
    // However short the interval around 0.3 becomes, its two ends stay a metre apart against a
    // step of 0.1, so the bound can never be met.
    EXPECT_EQ(invalidArgumentText(Jps{0.0, 0.0, 0.0}, Jps{1.0, 0.0, 0.0}, 0.1, jumping),
              "Invalid vel_max:0.500000 or acc_max:2.000000");
}

TEST(SampleJointMotion, LoopsStopAtTheShorterJointVector)
{
    // Two values for a three-joint model: the third slot is never read.
    const Trajectory traj = sample(Jps{0.0, 0.0}, Jps{0.0, 0.1}, 0.1);
    ASSERT_EQ(traj.size(), 2u);
    EXPECT_EQ(traj.jpsSequence().back(), (Jps{0.0, 0.1}));
}

TEST(CalcTrajJoint, ArmMotionsKeepEveryFrameWithinTheStep)
{
    const test::SixAxisArm arm;
    const Pose tcpInFlange(OVector3d(0.0, 0.05, 0.12), OQuaternion::fromRpy(0.0, 0.2, 0.0));
    test::Random random(17);
    for (int trial = 0; trial < 30; ++trial) {
        Jps from(6);
        Jps to(6);
        for (size_t j = 0; j < 6; ++j) {
            from[j] = random.uniform(-2.5, 2.5);
            to[j] = random.uniform(-2.5, 2.5);
        }
        const double step = random.uniform(0.01, 0.05);
        SCOPED_TRACE(testing::Message() << "trial " << trial << " from " << from.toString() << " to " << to.toString());
        // The ends are drawn at random, so all six joints usually move together and the frame
        // bound has to hold for combined motion, not just for one turning joint.
        const Trajectory traj = calcTrajJoint(&arm, tcpInFlange, from, to, 1.0, 2.0, step);
        ASSERT_GE(traj.size(), 2u);
        ASSERT_EQ(traj.timeStamps().size(), traj.size());
        ASSERT_EQ(traj.tcpPoses().size(), traj.size());
        EXPECT_EQ(traj.jpsSequence().front(), from);
        EXPECT_EQ(traj.jpsSequence().back(), to);
        for (size_t k = 0; k < traj.size(); ++k)
            ASSERT_EQ(traj.tcpPoses()[k], arm.calcFlangeFk(traj.jpsSequence()[k]) * tcpInFlange) << k;
        for (size_t k = 1; k < traj.size(); ++k) {
            ASSERT_GT(traj.timeStamps()[k], traj.timeStamps()[k - 1]) << k;
            const std::vector<Pose> a = arm.calcTransformOfJoints(traj.jpsSequence()[k - 1]);
            const std::vector<Pose> b = arm.calcTransformOfJoints(traj.jpsSequence()[k]);
            // The bound applies to the joint frame origins and is checked from the second frame
            // on; the travel of the TCP is not checked. The loop below covers the change of all
            // six joints.
            for (size_t j = 1; j < 6; ++j)
                ASSERT_LE((b[j].position() - a[j].position()).norm(), step * (1.0 + 1e-12)) << k;
            for (size_t j = 0; j < 6; ++j)
                ASSERT_LE(std::abs(traj.jpsSequence()[k][j] - traj.jpsSequence()[k - 1][j]), 4.0 * step) << k;
        }
        double distance = 0.0;
        for (size_t j = 0; j < 6; ++j)
            distance = std::max(distance, std::abs(to[j] - from[j]));
        // The duration depends on the largest joint change alone, not on how many samples the
        // frame bound required.
        EXPECT_EQ(traj.timeStamps().back(), TrapezoidalProfile(distance, 1.0, 2.0).totalTime);
    }
}

TEST(CalcTrajJoint, StandingStillIsTheGoalWithItsPose)
{
    const test::SixAxisArm arm;
    const Jps q{0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
    // With an identity tool the TCP is the flange, so the pose can be compared directly with
    // calcFlangeFk().
    const Trajectory traj = calcTrajJoint(&arm, Pose(), q, q, 1.0, 1.0, 0.01);
    ASSERT_EQ(traj.size(), 1u);
    EXPECT_EQ(traj.timeStamps().front(), 0.0);
    EXPECT_EQ(traj.tcpPoses().front(), arm.calcFlangeFk(q));
}

} // namespace
} // namespace orvo
