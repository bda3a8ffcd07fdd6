#include <orvo/trajectory.h>

#include <cmath>
#include <limits>

#include <QStringList>

#include <gtest/gtest.h>

#include "support/context_translator.h"
#include "support/message_recorder.h"

namespace orvo {
namespace {

// The debug messages of the default category among the recorded ones.
QStringList defaultDebugMessages(const test::MessageRecorder& recorder)
{
    QStringList texts;
    for (const test::MessageRecorder::Message& message : recorder.messages()) {
        if (message.type == QtDebugMsg && message.category == QLatin1String("default"))
            texts << message.text;
    }
    return texts;
}

// One joint: sample i at times[i] with value values[i].
Trajectory oneJoint(const std::vector<double>& times, const std::vector<double>& values)
{
    Trajectory traj;
    for (size_t i = 0; i < times.size(); ++i)
        traj.push_back(times[i], Jps{values[i]}, Pose());
    return traj;
}

struct Outputs
{
    int joint = 42;
    double ratioOut = 42.0;
    QString message = QStringLiteral("untouched");
};

TEST(TrajectoryHasSingularity, VelocityViolationWithExactText)
{
    // 1 rad in 0.5 s: 2 rad/s against 1 rad/s, reduced by 0.9.
    const Trajectory traj = oneJoint({0.0, 0.5}, {0.0, 1.0});
    Outputs out;
    test::MessageRecorder recorder;
    EXPECT_TRUE(traj.hasSingularity(1.0, 0.9, 100.0, out.joint, out.ratioOut, out.message));
    EXPECT_EQ(out.joint, 0);
    EXPECT_EQ(out.ratioOut, 0.5);
    const QString expected = QString::fromUtf8("After applying the reduction ratio, the reduced velocity is 103.132 °/s, "
                                               "which exceeds the upper limit of the velocity, 57.2958 °/s.");
    EXPECT_EQ(out.message, expected);
    EXPECT_EQ(defaultDebugMessages(recorder), QStringList{expected});
}

TEST(TrajectoryHasSingularity, AccelerationViolationWithExactText)
{
    // Velocities 0.1 and 0.2 rad/s: accelerations 0.1 (from rest) and 0.1 rad/s²; the first counts.
    Trajectory traj;
    traj.push_back(0.0, Jps{0.0, 0.0}, Pose());
    traj.push_back(1.0, Jps{0.0, 0.1}, Pose());
    traj.push_back(2.0, Jps{0.0, 0.3}, Pose());
    Outputs out;
    test::MessageRecorder recorder;
    EXPECT_TRUE(traj.hasSingularity(10.0, 1.0, 0.05, out.joint, out.ratioOut, out.message));
    EXPECT_EQ(out.joint, 1);
    EXPECT_DOUBLE_EQ(out.ratioOut, 0.5);
    const QString expected = QString::fromUtf8("After applying the reduction ratio, the reduced acceleration is 5.72958 "
                                               "°/s^2, which exceeds the upper limit of the acceleration, 2.86479 °/s^2.");
    EXPECT_EQ(out.message, expected);
    EXPECT_EQ(defaultDebugMessages(recorder), QStringList{expected});
}

TEST(TrajectoryHasSingularity, TextsAreTranslatedInTheTrajectoryContext)
{
    Outputs velocity;
    Outputs acceleration;
    {
        const test::ContextTranslator translator;
        oneJoint({0.0, 0.5}, {0.0, 1.0}).hasSingularity(1.0, 0.9, 100.0, velocity.joint, velocity.ratioOut, velocity.message);
        oneJoint({0.0, 1.0}, {0.0, 0.1}).hasSingularity(10.0, 1.0, 0.05, acceleration.joint, acceleration.ratioOut,
                                                        acceleration.message);
    }
    EXPECT_TRUE(velocity.message.startsWith(QStringLiteral("orvo::Trajectory|After applying"))) << velocity.message.toStdString();
    EXPECT_TRUE(acceleration.message.startsWith(QStringLiteral("orvo::Trajectory|After applying")))
        << acceleration.message.toStdString();
}

TEST(TrajectoryHasSingularity, NothingToTestLeavesOutputsUntouched)
{
    Outputs out;
    EXPECT_FALSE(Trajectory().hasSingularity(1.0, 1.0, 1.0, out.joint, out.ratioOut, out.message));
    const Trajectory traj = oneJoint({0.0, 0.001}, {0.0, 1.0});
    EXPECT_FALSE(traj.hasSingularity(0.0, 1.0, 1.0, out.joint, out.ratioOut, out.message));
    EXPECT_FALSE(traj.hasSingularity(1e-17, 1.0, 1.0, out.joint, out.ratioOut, out.message));
    EXPECT_EQ(out.joint, 42);
    EXPECT_EQ(out.ratioOut, 42.0);
    EXPECT_EQ(out.message, QStringLiteral("untouched"));
}

TEST(TrajectoryHasSingularity, WithinLimitsReportsTheAdmissibleRatio)
{
    struct Case
    {
        const char* name;
        Trajectory traj;
        double maxVel;
        double ratio;
        double maxAcc;
        double ratioOut;
    };
    const Case cases[] = {
        {"single sample", oneJoint({0.0}, {1.0}), 1.0, 1.0, 1.0, 1.0},
        // 2 rad/s and 2 rad/s² over one interval of 1 s: both peaks exactly at their limits.
        {"velocity at the limit", oneJoint({0.0, 1.0}, {0.0, 2.0}), 2.0, 1.0, 2.0, 1.0},
        // The ratio equal to maxVel / V is admissible; the acceleration (4 rad/s²) admits 0.5 too.
        {"ratio at the admissible ratio", oneJoint({0.0, 1.0}, {0.0, 4.0}), 2.0, 0.5, 2.0, 0.5},
        // Velocity admits 0.5, acceleration 0.25: the smaller is reported.
        {"smaller of both", oneJoint({0.0, 1.0}, {0.0, 4.0}), 2.0, 0.1, 1.0, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outputs out;
        EXPECT_FALSE(c.traj.hasSingularity(c.maxVel, c.ratio, c.maxAcc, out.joint, out.ratioOut, out.message));
        EXPECT_EQ(out.joint, -1);
        EXPECT_EQ(out.ratioOut, c.ratioOut);
        EXPECT_EQ(out.message, QStringLiteral("untouched"));
    }
}

TEST(TrajectoryHasSingularity, ReportsTheEarlierJointOfEqualPeaksAndTheVelocityFirst)
{
    Trajectory traj;
    traj.push_back(0.0, Jps{0.0, 0.0, 0.0}, Pose());
    traj.push_back(1.0, Jps{0.0, 3.0, -3.0}, Pose());
    Outputs out;
    // Both the velocity (3 against 1) and the acceleration (3 against 0.1) are exceeded.
    EXPECT_TRUE(traj.hasSingularity(1.0, 1.0, 0.1, out.joint, out.ratioOut, out.message));
    EXPECT_EQ(out.joint, 1);
    EXPECT_DOUBLE_EQ(out.ratioOut, 1.0 / 3.0);
    EXPECT_TRUE(out.message.contains(QStringLiteral("velocity")));
}

TEST(TrajectoryHasSingularity, ScansOnlySamplesWithTimeAndJointsAndSkipsZeroIntervals)
{
    // More joint vectors than time stamps: the jump to 100 rad has no time stamp and is not scanned.
    Trajectory traj = oneJoint({0.0, 1.0}, {0.0, 0.5});
    traj.jpsSequence().push_back(Jps{100.0});
    Outputs out;
    EXPECT_FALSE(traj.hasSingularity(1.0, 1.0, 1.0, out.joint, out.ratioOut, out.message));
    EXPECT_EQ(out.ratioOut, 1.0);

    // More time stamps than joint vectors.
    Trajectory fewJoints = oneJoint({0.0, 1.0}, {0.0, 0.5});
    fewJoints.timeStamps().push_back(2.0);
    fewJoints.timeStamps().push_back(3.0);
    EXPECT_FALSE(fewJoints.hasSingularity(1.0, 1.0, 1.0, out.joint, out.ratioOut, out.message));

    // Two samples at one time neither divide by zero nor count.
    const Trajectory repeated = oneJoint({0.0, 1.0, 1.0, 2.0}, {0.0, 0.5, 0.5, 1.0});
    EXPECT_FALSE(repeated.hasSingularity(1.0, 1.0, 1.0, out.joint, out.ratioOut, out.message));
    EXPECT_EQ(out.ratioOut, 1.0);
}

TEST(TrajectoryHasSingularity, DefaultFormFlagsAJumpOfTheSolution)
{
    // 4 ms samples: 0.01 rad per sample is 2.5 rad/s, a jump of 3 rad is 750 rad/s > 100 · 2π.
    Trajectory smooth;
    for (int i = 0; i < 10; ++i)
        smooth.push_back(0.004 * i, Jps{0.01 * i, 0.0}, Pose());
    EXPECT_FALSE(smooth.hasSingularity());
    Trajectory jumping = smooth;
    for (size_t i = 5; i < jumping.size(); ++i)
        jumping.jpsSequence()[i][1] = 3.0;
    test::MessageRecorder recorder;
    EXPECT_TRUE(jumping.hasSingularity());
    EXPECT_EQ(defaultDebugMessages(recorder).size(), 1);
}

} // namespace
} // namespace orvo
