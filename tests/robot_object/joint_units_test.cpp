/*
 * Checks the unit factors and the conversion of joint positions against a model with one revolute
 * and one prismatic joint. A conversion needs a model with as many joints as the input; otherwise
 * the input comes back unchanged and a debug message is logged.
 */
#include <orvo/joint_units.h>

#include <cmath>

#include <gtest/gtest.h>

#include <orvo/robot_kinematics.h>

#include "support/bare_model.h"
#include "support/message_recorder.h"

namespace orvo {
namespace {

/// A revolute joint about z followed by a prismatic joint along x: enough model for unit conversion.
struct RevolutePrismaticModel : test::BareModel
{
    RevolutePrismaticModel() : BareModel(AlgoType::Cartesian, 2)
    {
        rJoints() = {RobotJoint(OVector3d(), OVector3d(), OVector3d(0, 0, 1), -M_PI, M_PI, 0),
                     RobotJoint(OVector3d(0, 0, 0.3), OVector3d(), OVector3d(1, 0, 0), 0.0, 1.0, 1)};
    }
};

const QString kNoModelMessage =
    QStringLiteral("convertUnits No valid robot kinematics for converting units of JPs. Return the input JPs.");

TEST(JointUnits, ScalarFactors)
{
    // The doubles are compared exactly, so a rearranged formula that differs in the last bit can
    // fail here.
    EXPECT_EQ(degToRad(180.0), M_PI);
    EXPECT_EQ(radToDeg(M_PI), 180.0);
    EXPECT_EQ(degToRad(1.0), 0.017453292519943295);
    EXPECT_EQ(radToDeg(1.0), 57.29577951308232);
    EXPECT_EQ(mToMm(0.5), 500.0);
    EXPECT_EQ(mmToM(500.0), 0.5);
}

TEST(JointUnits, ConvertsEachJointByItsKind)
{
    const RevolutePrismaticModel model;
    // The kind of joint picks the factor: 90 becomes pi/2 as an angle, and 500 becomes 0.5 as a
    // length.
    const Jps inRadOrM = toRadOrM(Jps{90.0, 500.0}, &model);
    EXPECT_EQ(inRadOrM, (Jps{M_PI / 2.0, 0.5}));
    EXPECT_EQ(toDegreeOrMm(inRadOrM, &model), (Jps{90.0, 500.0}));
    EXPECT_EQ(toDegreeOrMm(Jps{-M_PI, 0.001}, &model), (Jps{-180.0, 1.0}));
}

TEST(JointUnits, MismatchedCountOrNoModelReturnsInput)
{
    const RevolutePrismaticModel model;
    const Jps cases[] = {Jps{90.0}, Jps{90.0, 500.0, 1.0}, Jps()};
    for (const Jps& jps : cases) {
        SCOPED_TRACE(jps.toString());
        test::MessageRecorder recorder;
        EXPECT_EQ(toRadOrM(jps, &model), jps);
        EXPECT_EQ(toDegreeOrMm(jps, &model), jps);
        // There is one message per call and two calls per case. The recorder is created anew in
        // each pass, so counts do not add up.
        ASSERT_EQ(recorder.messages().size(), 2);
        EXPECT_EQ(recorder.messages()[0].type, QtDebugMsg);
        EXPECT_EQ(recorder.messages()[0].text, kNoModelMessage);
    }
    test::MessageRecorder recorder;
    EXPECT_EQ(toRadOrM(Jps{90.0, 500.0}, nullptr), (Jps{90.0, 500.0}));
    ASSERT_EQ(recorder.messages().size(), 1);
    EXPECT_EQ(recorder.messages()[0].text, kNoModelMessage);
}

} // namespace
} // namespace orvo
