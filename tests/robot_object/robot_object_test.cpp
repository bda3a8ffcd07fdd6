/*
 * Drives RobotObject through its public calls and signals: joints and tool go in, TCP poses and
 * inverse solutions come out, and jps_changed and tcp_changed report changes. The tool is set
 * directly or follows the current tool of an attached EeGroup. User limits travel as JSON in
 * degrees, while joint vectors are in radians. Refused input must leave the earlier state in
 * place, and a robot whose files failed to load must still answer calls with empty or identity
 * results.
 */
#include <orvo/robot_object.h>

#include <cmath>

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <orvo_app_util/app_environment.h>

#include <orvo/ee_group.h>
#include <orvo/joint_units.h>
#include <orvo/robot_kinematics.h>
#include <orvo/robot_resource_loading_result.h>
#include <orvo/value_operators.h>

#include "support/context_translator.h"
#include "support/message_recorder.h"
#include "support/meta_types.h"
#include "support/qt_printers.h"
#include "support/random.h"
#include "support/temporary_robot_library.h"

namespace orvo {
namespace {

const QString kKuka = QStringLiteral("kuka_kr6r900sixx");
const QString kAbb = QStringLiteral("abb_irb120");

// An offset on all three axes plus a rotation about two of them, so that multiplying flange and
// tool in the wrong order, or leaving out an inverse, changes the resulting pose.
const Pose kTool(OVector3d(0.02, -0.01, 0.15), OQuaternion::fromRpy(0.0, 0.3, 0.5));

/// Joint values drawn inside the soft limits (kept 1e-3 away from them).
Jps randomJpsInLimits(const RobotKinematics& model, test::Random& random)
{
    Jps q;
    // Values follow the order of the model's joints, so the vector has the model's joint count.
    // Each soft range must be wider than 2e-3, or the bounds would cross.
    for (const RobotJoint& joint : model.joints())
        q.push_back(random.uniform(joint.softLimit.lower + 1e-3, joint.softLimit.upper - 1e-3));
    return q;
}

/// Poses of a TCP compared by position and rotation.
void expectSamePose(const Pose& actual, const Pose& expected, double precision)
{
    // The failure text prints positions only. Two matching positions in it therefore point to a
    // difference in rotation.
    EXPECT_TRUE(actual.isApprox(expected, precision))
        << "position " << actual.position().x() << ", " << actual.position().y() << ", " << actual.position().z()
        << " expected " << expected.position().x() << ", " << expected.position().y() << ", "
        << expected.position().z();
}

// Builds the user-limit layout, an outer array of lowers then uppers. The two lists may differ in
// length, which the tests for uneven input rely on.
QJsonArray limitsJson(std::initializer_list<double> lowers, std::initializer_list<double> uppers)
{
    QJsonArray lo;
    QJsonArray hi;
    for (double v : lowers)
        lo.append(v);
    for (double v : uppers)
        hi.append(v);
    return {lo, hi};
}

/// The user-limit JSON equal to @p expected within @p precision (degrees or millimetres).
void expectLimitsNear(const QJsonArray& actual, const QJsonArray& expected, double precision = 1e-9)
{
    SCOPED_TRACE(QJsonDocument(actual).toJson(QJsonDocument::Compact).toStdString());
    // An ASSERT here leaves only this helper, not the calling test. It protects the indexing below
    // from arrays of different shape.
    ASSERT_EQ(actual.size(), expected.size());
    for (int side = 0; side < expected.size(); ++side) {
        const QJsonArray a = actual[side].toArray();
        const QJsonArray e = expected[side].toArray();
        ASSERT_EQ(a.size(), e.size());
        for (int i = 0; i < e.size(); ++i)
            EXPECT_NEAR(a[i].toDouble(), e[i].toDouble(), precision) << "side " << side << " joint " << i;
    }
}

class RobotObjectTest : public testing::Test
{
protected:
    // QSignalSpy stores signal arguments as QVariant, so types such as Jps and Pose have to be
    // registered before a spy is created.
    void SetUp() override { test::registerMetaTypes(); }
};

TEST_F(RobotObjectTest, ConstructsFromSampleLibrary)
{
    QObject parent;
    RobotObject robot(kKuka, QStringLiteral("R1"), &parent);
    ASSERT_TRUE(robot.isValid());
    EXPECT_EQ(robot.parent(), &parent);
    EXPECT_EQ(robot.dof(), 6);
    EXPECT_EQ(robot.robotType(), kKuka);
    EXPECT_EQ(robot.robotName(), QStringLiteral("R1"));
    // A new robot stands at the profile's home position, and the user-defined home starts out
    // equal to it.
    EXPECT_EQ(robot.currentJps(), robot.homeJps());
    EXPECT_EQ(robot.userDefinedHomeJps(), robot.homeJps());
    EXPECT_EQ(robot.homeJps().count(), 6);
    // Until a tool is set, the TCP coincides with the flange, so both directions of the transform
    // are the identity.
    EXPECT_EQ(robot.tcpInFlange(), Pose());
    EXPECT_EQ(robot.flangeInTcp(), Pose());
    EXPECT_EQ(robot.kinematics(), robot.rk());
    EXPECT_EQ(robot.eeGroup(), nullptr);
    EXPECT_EQ(robot.robot3d(), nullptr);
    EXPECT_TRUE(robot.useRoughMoveId());
    EXPECT_EQ(robot.eulerAnglesConvention(), QStringLiteral("ZYX"));
    EXPECT_EQ(robot.digitalOutRange(), DigitalRange(1, 16));
    EXPECT_EQ(robot.maxTcpVel(), 2.0);
    EXPECT_EQ(robot.maxJointVel(), degToRad(360.0));
    EXPECT_TRUE(robot.robotAbility().hasAbility(0x80000));
    EXPECT_EQ(robot.toServiceName(true), QStringLiteral("R1~simu"));
    EXPECT_EQ(robot.toServiceName(false), QStringLiteral("R1"));
}

TEST_F(RobotObjectTest, MetaObjectDeclaresSignalsAndSlotsInOrder)
{
    RobotObject robot(kKuka, "R1");
    const QMetaObject* meta = robot.metaObject();
    EXPECT_STREQ(meta->className(), "orvo::RobotObject");
    // Signatures are compared as text, with the argument types unqualified. String-based
    // connections match on that text, so a changed spelling would break them.
    const char* expected[] = {"jps_changed(Jps)", "tcp_changed(Pose)", "setJps(Jps)", "setTcp(Pose)",
                              "on_eeTcpChanged(uint)"};
    // methodOffset() skips what QObject declares itself, leaving the methods that RobotObject
    // adds.
    ASSERT_EQ(meta->methodCount() - meta->methodOffset(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(meta->method(meta->methodOffset() + i).methodSignature(), QByteArray(expected[i]));
}

TEST_F(RobotObjectTest, CalcJpsThroughToolReproducesTcpPose)
{
    RobotObject robot(kKuka, "R1");
    robot.setTcpInFlange(kTool);
    const RobotKinematics& model = *robot.kinematics();
    test::Random random(11);
    int solved = 0;
    for (int trial = 0; trial < 300; ++trial) {
        const Jps q = randomJpsInLimits(model, random);
        SCOPED_TRACE(q.toString());
        const Pose tcp = robot.calcTcpFk(q);
        // The TCP pose is the flange pose followed by the tool, in this order.
        expectSamePose(tcp, model.calcFlangeFk(q) * kTool, 1e-12);
        // The solution is not compared with q, since several joint vectors can reach one pose.
        // Running it forward again and checking the limits is the valid test.
        const Jps solution = robot.calcJps(tcp, q, 0);
        if (solution.empty())
            continue; // a wrist singularity may leave no solution inside the limits
        ++solved;
        expectSamePose(robot.calcTcpFk(solution), tcp, 1e-9);
        EXPECT_TRUE(robot.isJpsInLimits(solution));
    }
    // At least 291 of the 300 draws need a solution, so up to nine may be skipped above. Without
    // this count, a solver that returned nothing would pass.
    EXPECT_GT(solved, 290);
}

TEST_F(RobotObjectTest, CalcJpsWithoutSeedStartsFromCurrentJoints)
{
    RobotObject robot(kKuka, "R1");
    robot.setTcpInFlange(kTool);
    test::Random random(12);
    const Jps q = randomJpsInLimits(*robot.kinematics(), random);
    robot.setJps(q);
    // The overload without a seed must behave as if the current joints, set to q just above, had
    // been passed. Both calls do the same computation, so exact equality is expected.
    EXPECT_EQ(robot.calcJps(robot.tcpPose(), 0), robot.calcJps(robot.tcpPose(), q, 0));
    expectSamePose(robot.tcpPose(), robot.flangePose() * kTool, 1e-12);
}

TEST_F(RobotObjectTest, CalcAllPossibleJpsAreInLimitsAndSortedByDistance)
{
    RobotObject robot(kAbb, "R1");
    robot.setTcpInFlange(kTool);
    const RobotKinematics& model = *robot.kinematics();
    test::Random random(13);
    for (int trial = 0; trial < 50; ++trial) {
        const Jps q = randomJpsInLimits(model, random);
        SCOPED_TRACE(q.toString());
        const Pose tcp = robot.calcTcpFk(q);
        // These solutions are checked for their pose only. Being within limits is demanded just of
        // calcAllPossibleJps below.
        const std::vector<Jps> all = robot.calcAllIkSolution(tcp, q);
        for (const Jps& s : all)
            expectSamePose(robot.calcTcpFk(s), tcp, 1e-9);
        const std::vector<Jps> possible = robot.calcAllPossibleJps(tcp, q, 0);
        // The target was computed from a q inside the limits, so at least one solution exists. The
        // ASSERT also guards the call to front() further down.
        ASSERT_FALSE(possible.empty());
        // Starts below any possible distance, so the first solution always passes the order check.
        double previous = -1.0;
        for (const Jps& s : possible) {
            expectSamePose(robot.calcTcpFk(s), tcp, 1e-9);
            EXPECT_TRUE(robot.isJpsInLimits(s));
            double distance = 0.0;
            // Distance is the sum of absolute joint differences: differences of 0.1 and -0.2 give
            // 0.3. The 1e-12 slack below absorbs rounding between solutions that are equally far
            // away.
            for (size_t i = 0; i < s.count(); ++i)
                distance += std::abs(s[i] - q[i]);
            EXPECT_GE(distance, previous - 1e-12);
            previous = distance;
        }
        // The seed solves the target itself at a distance of about zero, so it has to come first.
        EXPECT_TRUE(possible.front().isApprox(q, 1e-6));
    }
}

TEST_F(RobotObjectTest, SetTcpMovesTcpAlongFlangeZ)
{
    RobotObject robot(kKuka, "R1");
    QSignalSpy spy(&robot, &RobotObject::tcp_changed);
    const Pose tcp(OVector3d(0.0, 0.0, 0.1));
    robot.setTcp(tcp);
    // Setting the same TCP again still emits the signal. This differs from a tool change arriving
    // through the group, where a repeated value is ignored.
    robot.setTcp(tcp);
    EXPECT_EQ(spy.count(), 2);
    expectSamePose(robot.flangeInTcp(), Pose(OVector3d(0.0, 0.0, -0.1)), 1e-15);
    const Pose flange = robot.flangePose();
    // The third column of the rotation matrix is the flange's z axis in the robot's base
    // coordinates. A tool of 0.1 along z shifts the TCP by 0.1 * z and leaves the orientation
    // alone.
    const Eigen::Vector3d z = flange.getRotationMatrix().col(2);
    expectSamePose(robot.tcpPose(), Pose(OVector3d(flange.position().toEigen() + 0.1 * z), flange.orientation()),
                   1e-12);
}

TEST_F(RobotObjectTest, SetJpsAcceptsOnlyTheJointCount)
{
    RobotObject robot(kKuka, "R1");
    QSignalSpy spy(&robot, &RobotObject::jps_changed);
    const Jps home = robot.currentJps();
    {
        test::MessageRecorder recorder;
        robot.setJps(Jps{1, 2, 3, 4, 5, 6, 7});
        // An empty vector is refused without a message, so the two calls leave a single warning,
        // the one for seven joints.
        robot.setJps(Jps());
        ASSERT_EQ(recorder.messages().size(), 1);
        EXPECT_EQ(recorder.messages()[0].type, QtWarningMsg);
        EXPECT_EQ(recorder.messages()[0].text,
                  QStringLiteral("Should not setJps to (1.000000, 2.000000, 3.000000, 4.000000, 5.000000, 6.000000, "
                                 "7.000000), because the number of joints (7) does not match the DoF (6) of the "
                                 "robot."));
    }
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(robot.currentJps(), home);

    const Jps q{0.1, -1.0, 1.2, 0.0, 0.5, 0.0};
    robot.setJps(q);
    // Repeating the current joints emits again, hence two signals for two calls.
    robot.setJps(q);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).value<Jps>(), q);
    EXPECT_EQ(robot.currentJps(), q);
}

TEST_F(RobotObjectTest, UserLimitsJsonInDegreesRoundTrips)
{
    RobotObject robot(kAbb, "R1");
    const QJsonArray limits = robot.toJson();
    // Before any user limits are set, the JSON shows the model's own range, converted to degrees.
    expectLimitsNear(limits, limitsJson({-165, -110, -110, -160, -120, -400}, {165, 110, 70, 160, 120, 400}));

    const QJsonArray narrow = limitsJson({-100, -50, -60, -90, -100, -200}, {100, 60, 50, 90, 100, 200});
    test::MessageRecorder recorder;
    robot.setFromJson(narrow);
    // No message means that nothing was clamped: every new range lies inside the mechanical one.
    EXPECT_TRUE(recorder.messages().isEmpty());
    expectLimitsNear(robot.toJson(), narrow);
    // One degree either side of the new 100 degree limit on J1. Both angles were allowed before,
    // as the old limit was 165.
    EXPECT_FALSE(robot.isJpsInLimits(Jps{degToRad(101), 0, 0, 0, 0, 0}));
    EXPECT_TRUE(robot.isJpsInLimits(Jps{degToRad(99), 0, 0, 0, 0, 0}));
}

TEST_F(RobotObjectTest, UserLimitsBeyondMechanicalAreClampedWithReport)
{
    // The translator puts the translation context in front of each text, which is why the expected
    // message below begins with "orvo::RobotObject|".
    test::ContextTranslator translator;
    RobotObject robot(kAbb, "R1");
    test::MessageRecorder recorder;
    // Only J1 goes beyond its mechanical range. The other joints sit exactly on theirs, which
    // counts as inside, so the report lists J1 alone.
    robot.setFromJson(limitsJson({-400, -110, -110, -160, -120, -400}, {400, 110, 70, 160, 120, 400}));
    expectLimitsNear(robot.toJson(), limitsJson({-165, -110, -110, -160, -120, -400}, {165, 110, 70, 160, 120, 400}));
    ASSERT_EQ(recorder.messages().size(), 1);
    EXPECT_EQ(recorder.messages()[0].type, QtWarningMsg);
    EXPECT_EQ(recorder.messages()[0].text,
              QStringLiteral("orvo::RobotObject|Due to exceeding the robot's mechanical motion limits, the user "
                             "defined limits of the project have been automatically adjusted: \n"
                             "J1: [-400, 400] -> [-165, 165]"));
}

TEST_F(RobotObjectTest, ShorterUpperArrayReadsZero)
{
    RobotObject robot(kAbb, "R1");
    // The sixth upper value is missing and reads as zero, which makes the range [-200, 0]. That is
    // not inverted, so the whole set is accepted.
    robot.setFromJson(limitsJson({-100, -50, -60, -90, -100, -200}, {100, 60, 50, 90, 100}));
    const QJsonArray limits = robot.toJson();
    EXPECT_EQ(limits[1].toArray()[5].toDouble(), 0.0);
    EXPECT_EQ(limits[0].toArray()[5].toDouble(), -200.0);
}

TEST_F(RobotObjectTest, InvertedOrTooLongUserLimitsAreRefused)
{
    RobotObject robot(kAbb, "R1");
    const QJsonArray before = robot.toJson();
    // In the second row J1 asks for 200 to 300 while the mechanical range ends at 165, so clamping
    // could not leave a valid range. The last row shows that surplus uppers are refused, although
    // missing ones are tolerated.
    const QJsonArray refused[] = {
        limitsJson({-100, 50, -60, -90, -100, -200}, {100, 40, 50, 90, 100, 200}),  // J2 inverted
        limitsJson({200, -50, -60, -90, -100, -200}, {300, 60, 50, 90, 100, 200}),  // J1 beyond its upper limit
        limitsJson({-1, -1, -1, -1, -1, -1, -1}, {1, 1, 1, 1, 1, 1, 1}),            // seven joints
        limitsJson({-1, -1, -1, -1, -1, -1}, {1, 1, 1, 1, 1, 1, 1}),                // seven uppers
    };
    for (const QJsonArray& limits : refused) {
        SCOPED_TRACE(QJsonDocument(limits).toJson(QJsonDocument::Compact).toStdString());
        test::MessageRecorder recorder;
        robot.setFromJson(limits);
        // Refusal covers the whole set: joints with valid ranges in the same array are not applied
        // either.
        EXPECT_EQ(robot.toJson(), before);
        ASSERT_EQ(recorder.messages().size(), 1);
        EXPECT_EQ(recorder.messages()[0].type, QtWarningMsg);
        EXPECT_EQ(recorder.messages()[0].category, QString::fromUtf8(projectC().categoryName()));
    }
    test::MessageRecorder recorder;
    // Arrays with fewer than two elements are ignored without a warning, unlike the malformed sets
    // above.
    robot.setFromJson(QJsonArray{QJsonArray{0}});
    robot.setFromJson(QJsonArray());
    EXPECT_EQ(robot.toJson(), before);
    EXPECT_TRUE(recorder.messages().isEmpty());
}

TEST_F(RobotObjectTest, CopiesShareModelAndLimits)
{
    RobotObject robot(kAbb, "R1");
    EeGroup group;
    robot.setEeGroup(&group);
    robot.setTcpInFlange(kTool);
    const Jps q{0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
    robot.setJps(q);
    const RobotObject copy(robot);
    // The copy does not join the original's QObject parent, so its lifetime stays with whoever
    // created it.
    EXPECT_EQ(copy.parent(), nullptr);
    EXPECT_EQ(copy.kinematics(), robot.kinematics());
    EXPECT_EQ(copy.eeGroup(), &group);
    EXPECT_EQ(copy.tcpInFlange(), kTool);
    EXPECT_EQ(copy.currentJps(), q);
    // The copy takes the original's current joints as its user-defined home, while the original
    // keeps its own home.
    EXPECT_EQ(copy.userDefinedHomeJps(), q);
    EXPECT_EQ(robot.userDefinedHomeJps(), robot.homeJps());

    // The limits live in the shared model, so narrowing them through one robot also changes what
    // its copy reports and accepts.
    robot.setFromJson(limitsJson({-10, -10, -10, -10, -10, -10}, {10, 10, 10, 10, 10, 10}));
    EXPECT_EQ(copy.toJson(), robot.toJson());
}

TEST_F(RobotObjectTest, UserDefinedHomeJpsMustLieInLimits)
{
    RobotObject robot(kAbb, "R1");
    const Jps inside{0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
    EXPECT_TRUE(robot.setUserDefinedHomeJps(inside));
    EXPECT_EQ(robot.userDefinedHomeJps(), inside);
    // 4.0 radians is about 229 degrees, beyond J1's 165. The two calls after it fail on the joint
    // count, and none of the three may replace the stored home.
    EXPECT_FALSE(robot.setUserDefinedHomeJps(Jps{4.0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(robot.setUserDefinedHomeJps(Jps{0.1, 0.2}));
    EXPECT_FALSE(robot.setUserDefinedHomeJps(Jps()));
    EXPECT_EQ(robot.userDefinedHomeJps(), inside);
    // This JSON is in radians, unlike the user limits: 0.1 is stored as 0.1.
    EXPECT_TRUE(robot.setUserDefinedHomeJps(QJsonArray{0.0, 0.1, 0.0, 0.0, 0.2, 0.0}));
    EXPECT_EQ(robot.userDefinedHomeJps(), (Jps{0.0, 0.1, 0.0, 0.0, 0.2, 0.0}));
    // More values than Jps can hold must end in false, not in an exception.
    EXPECT_FALSE(robot.setUserDefinedHomeJps(QJsonArray{0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(RobotObjectTest, UnsupportedDescNamesLowestAbility)
{
    test::ContextTranslator translator;
    RobotObject robot(kAbb, "R1");
    // Two bits are passed and only the lower one, 0x40, is named. A zero mask, as below, leaves
    // the name blank.
    EXPECT_EQ(robot.unsupportedDesc(0x40 | 0x80),
              QStringLiteral("abb_irb120RobotAbility| unsupported ability RobotAbility|Pause"));
    EXPECT_EQ(robot.unsupportedDesc(0), QStringLiteral("abb_irb120RobotAbility| unsupported ability "));
}

TEST_F(RobotObjectTest, FollowsCurrentToolOfItsGroup)
{
    RobotObject robot(kKuka, "R1");
    // Declared after the robot and therefore destroyed before it, so the robot has to survive
    // losing its group.
    EeGroup group;
    for (int i = 0; i < 3; ++i) {
        QSharedPointer<EndEffector> ee(new EndEffector);
        ee->setObjectName(QStringLiteral("t%1").arg(i));
        // The tools get z offsets of 0.1, 0.2 and 0.3, so the robot's TCP reveals which one it
        // follows.
        ee->setTcp(Pose(OVector3d(0.0, 0.0, 0.1 * (i + 1))));
        group.addEeSilently(ee);
    }
    robot.setEeGroup(&group);
    EXPECT_EQ(robot.eeGroup(), &group);
    // Created after the group is attached, so that only later changes are counted.
    QSignalSpy spy(&robot, &RobotObject::tcp_changed);

    group.setCurrentIndex(1);
    EXPECT_EQ(robot.tcpInFlange(), group.tcp(1));
    EXPECT_EQ(robot.flangeInTcp(), group.tcp(1).inverse());
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<Pose>(), group.tcp(1));

    // The current tool's new TCP is taken once; repeating the same TCP changes nothing.
    const Pose moved(OVector3d(0.01, 0.0, 0.25));
    group.getEeOf(1)->setTcp(moved);
    group.getEeOf(1)->setTcp(moved);
    EXPECT_EQ(robot.tcpInFlange(), moved);
    EXPECT_EQ(spy.count(), 2);

    // Another tool's TCP is not the robot's.
    group.getEeOf(2)->setTcp(Pose(OVector3d(0.0, 0.0, 0.5)));
    EXPECT_EQ(robot.tcpInFlange(), moved);
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(RobotObjectTest, FollowsCurrentToolChangedWithoutTcpSignal)
{
    RobotObject robot(kKuka, "R1");
    EeGroup group;
    const QJsonObject a{{"name", "a"}, {"tcp", Pose(OVector3d(0, 0, 0.1)).toJson()}};
    const QJsonObject b{{"name", "b"}, {"tcp", Pose(OVector3d(0, 0, 0.2)).toJson()}};
    // The group is filled before it is attached, so tool a is already current when the robot
    // starts to follow it.
    ASSERT_TRUE(group.setFromJson({{"end_effectors", QJsonArray{a, b}}, {"current_tool_index", 0}}));
    robot.setEeGroup(&group);
    QSignalSpy spy(&robot, &RobotObject::tcp_changed);

    // A reorder leaves the index number, which now names tool b.
    group.reorder({"b", "a"});
    EXPECT_EQ(robot.tcpInFlange(), Pose(OVector3d(0, 0, 0.2)));
    EXPECT_EQ(spy.count(), 1);

    // A new tool list with the same index replaces the current tool without tcpChanged from the group.
    const QJsonObject c{{"name", "c"}, {"tcp", Pose(OVector3d(0, 0, 0.3)).toJson()}};
    ASSERT_TRUE(group.setFromJson({{"end_effectors", QJsonArray{c}}, {"current_tool_index", 0}}));
    EXPECT_EQ(robot.tcpInFlange(), Pose(OVector3d(0, 0, 0.3)));
    EXPECT_EQ(spy.count(), 2);

    // Removing the last tool leaves no current tool: the bare flange.
    group.removeEe(0);
    EXPECT_EQ(robot.tcpInFlange(), Pose());
    EXPECT_EQ(spy.count(), 3);
}

TEST_F(RobotObjectTest, PreviousGroupNoLongerMovesTcp)
{
    RobotObject robot(kKuka, "R1");
    EeGroup first;
    EeGroup second;
    // Both groups have a tool at index 0, and it is current in each. The index alone therefore
    // cannot tell the robot which group a change came from.
    for (EeGroup* group : {&first, &second}) {
        QSharedPointer<EndEffector> ee(new EndEffector);
        ee->setObjectName("t");
        group->addEeSilently(ee);
        group->setCurrentIndex(0);
    }
    robot.setEeGroup(&first);
    robot.setEeGroup(&second);
    // A connection left over from the first group would deliver index 0, which is current in the
    // second as well. The TCP stays put only if attaching a new group ends the old link.
    first.getEeOf(0)->setTcp(Pose(OVector3d(0, 0, 0.4)));
    EXPECT_EQ(robot.tcpInFlange(), Pose());
    second.getEeOf(0)->setTcp(Pose(OVector3d(0, 0, 0.2)));
    EXPECT_EQ(robot.tcpInFlange(), Pose(OVector3d(0, 0, 0.2)));

    // A destroyed group leaves a null guard and a robot that ignores direct calls.
    {
        EeGroup temporary;
        // This group has no tools. Attaching it and then losing it keeps the last TCP of 0.2,
        // whereas removing the last tool of an attached group resets the robot to the bare flange.
        robot.setEeGroup(&temporary);
    }
    EXPECT_EQ(robot.eeGroup(), nullptr);
    robot.on_eeTcpChanged(0);
    EXPECT_EQ(robot.tcpInFlange(), Pose(OVector3d(0, 0, 0.2)));
}

TEST_F(RobotObjectTest, RobotWithoutModelAnswersSafely)
{
    test::MessageRecorder recorder;
    RobotObject robot(QStringLiteral("nobody_r1"), "R1");
    EXPECT_FALSE(robot.isValid());
    EXPECT_EQ(robot.errorDesc().title,
              (RobotResourceLoadingResult{RobotResourceLoadingResult::Type::RobotNotFound, "nobody_r1"}.toTitle()));
    EXPECT_EQ(robot.kinematics(), nullptr);
    EXPECT_EQ(robot.dof(), 0);
    const Pose target(OVector3d(0.5, 0.0, 0.5));
    // From here on each query is called without a model. Solvers return empty lists, poses are the
    // identity, and checks return false.
    EXPECT_TRUE(robot.calcJps(target, Jps(6, 0.0), 0).empty());
    EXPECT_TRUE(robot.calcJps(target, 0).empty());
    EXPECT_TRUE(robot.calcAllIkSolution(target, Jps(6, 0.0)).empty());
    EXPECT_TRUE(robot.calcAllPossibleJps(target, Jps(6, 0.0), 0).empty());
    EXPECT_EQ(robot.calcTcpFk(Jps(6, 0.0)), Pose());
    EXPECT_EQ(robot.tcpPose(), Pose());
    EXPECT_EQ(robot.flangePose(), Pose());
    EXPECT_FALSE(robot.isJpsInLimits(Jps(6, 0.0)));
    EXPECT_EQ(robot.getJointLowerAndUpperLimits(Jps(6, 0.0)), (std::pair<Jps, Jps>()));
    Jps q(6, 0.0);
    EXPECT_FALSE(robot.rectifyToCoupledIfNeeded(q));
    EXPECT_FALSE(robot.setUserDefinedHomeJps(Jps(6, 0.0)));
    // Even without joints the JSON keeps its two-sided shape, with an empty array for each side.
    EXPECT_EQ(robot.toJson(), (QJsonArray{QJsonArray(), QJsonArray()}));
    // No check follows: the call only has to return although there is no model to take the limits.
    robot.setFromJson(limitsJson({-1}, {1}));
    QSignalSpy spy(&robot, &RobotObject::jps_changed);
    // The joint count is zero, so six values do not match. No signal is sent and the current
    // joints stay empty.
    robot.setJps(Jps(6, 0.0));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(robot.currentJps().empty());
}

TEST_F(RobotObjectTest, BrokenFilesGiveInvalidRobotNotException)
{
    test::TemporaryRobotLibrary library;
    QJsonObject algo = test::TemporaryRobotLibrary::sampleAlgo(kKuka);
    // Nine mastering values are more than a joint vector can hold. The reader's failure has to
    // surface as an invalid robot, not as an exception from the constructor.
    algo.insert("mastering_joints", QJsonArray{0, 0, 0, 0, 0, 0, 0, 0, 0});
    library.writeAlgo(kKuka, algo);
    std::unique_ptr<RobotObject> broken;
    ASSERT_NO_THROW(broken = std::make_unique<RobotObject>(kKuka, "R1"));
    EXPECT_FALSE(broken->isValid());
    EXPECT_EQ(broken->errorDesc().title,
              (RobotResourceLoadingResult{RobotResourceLoadingResult::Type::AlgoFileParseFailed, kKuka}.toTitle()));
    EXPECT_TRUE(broken->calcJps(Pose(), 0).empty());

    // The model file is restored first, so that the profile is the only broken resource in the
    // second half.
    library.writeAlgo(kKuka, test::TemporaryRobotLibrary::sampleAlgo(kKuka));
    library.writeProfile(kKuka, QJsonObject{{"home_jps", QJsonArray{0, 0, 0}}});
    test::MessageRecorder recorder;
    const RobotObject wrongHome(kKuka, "R1");
    EXPECT_FALSE(wrongHome.isValid());
    EXPECT_EQ(wrongHome.errorDesc().title,
              (RobotResourceLoadingResult{RobotResourceLoadingResult::Type::ProfileParseFailed, kKuka}.toTitle()));
    // An invalid robot may still have a model: the wrong home joints mark it invalid, yet it knows
    // its six joints and stands at zero. A false isValid() thus does not imply a null
    // kinematics().
    EXPECT_EQ(wrongHome.dof(), 6);
    EXPECT_EQ(wrongHome.currentJps(), Jps(6, 0.0));
}

} // namespace
} // namespace orvo
