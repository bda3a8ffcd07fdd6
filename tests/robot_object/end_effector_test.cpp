/*
 * Checks a single EndEffector: its defaults, its setters and its passage through JSON.
 * filledTool() supplies a tool with unusual values, so a field lost between toJson() and
 * setFromJson() shows up in the comparison. The TCP is the mandatory entry: without a readable one
 * loading fails and the tool stays as it was, while the other entries tested have fallbacks. The
 * gripper configuration takes its own path, since the constructor or a setter supplies it and
 * setFromJson() leaves it alone.
 */
#include <orvo/end_effector.h>

#include <stdexcept>

#include <QJsonArray>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <orvo_app_util/app_keys.h>

#include "support/meta_types.h"
#include "support/qt_printers.h"
#include "support/test_gripper.h"

namespace orvo {
namespace {

// Position and rotation are both away from identity, so losing either one is noticed.
const Pose kTcp(OVector3d(0.01, 0.02, 0.2), OQuaternion::fromRpy(0.1, -0.2, 0.3));

/// A tool with every field away from its default.
std::unique_ptr<EndEffector> filledTool(std::unique_ptr<GripperConfig> config = nullptr)
{
    auto ee = std::make_unique<EndEffector>(std::move(config), nullptr);
    ee->setObjectName(QStringLiteral("suction cup"));
    ee->setTcp(kTcp);
    ee->setPickPointSymmetry(90.0);
    ee->setModel3dName(QStringLiteral("cup.stl"));
    ee->setColliModelName(QStringLiteral("cup_collision.stl"));
    ee->setBbox(OVector3d(0.1, 0.2, 0.3), OVector3d(0.0, 0.0, 0.15));
    ee->setTransparency(0.25);
    ee->setAsDefaultTool();
    ee->setHeldWorkobjectFixedToFlange(true);
    return ee;
}

class EndEffectorTest : public testing::Test
{
protected:
    // QSignalSpy stores arguments as QVariant, so Pose has to be a registered meta type before a
    // spy is attached.
    void SetUp() override { test::registerMetaTypes(); }
};

TEST_F(EndEffectorTest, StartsWithDefaults)
{
    EndEffector ee;
    EXPECT_FALSE(ee.guid().isNull());
    EXPECT_NE(ee.guid(), EndEffector().guid());
    EXPECT_EQ(ee.tcp(), Pose());
    EXPECT_EQ(ee.pickPointSymmetry(), 360.0);
    EXPECT_EQ(ee.transparency(), 1.0);
    EXPECT_TRUE(ee.objectName().isEmpty());
    EXPECT_TRUE(ee.model3dName().isEmpty());
    EXPECT_FALSE(ee.gripperConfig());
    EXPECT_FALSE(ee.isDefaultTool());
    EXPECT_FALSE(ee.isHeldWorkobjectFixedToFlange());
    EXPECT_STREQ(ee.metaObject()->className(), "orvo::EndEffector");
}

TEST_F(EndEffectorTest, SetTcpEmitsOnEveryCall)
{
    EndEffector ee;
    QSignalSpy spy(&ee, &EndEffector::tcpChanged);
    // The same value twice gives two signals. A listener that calls setTcp() from its own handler
    // must therefore guard against endless recursion itself.
    ee.setTcp(kTcp);
    ee.setTcp(kTcp);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).value<Pose>(), kTcp);
    EXPECT_EQ(ee.tcp(), kTcp);
}

TEST_F(EndEffectorTest, PickPointSymmetryIgnoresValuesNearZero)
{
    EndEffector ee;
    ee.setPickPointSymmetry(0.0);
    EXPECT_EQ(ee.pickPointSymmetry(), 360.0);
    // 1e-7 counts as zero and is dropped, which leaves the initial 360. Negative values pass, so
    // callers cannot rely on a positive angle.
    ee.setPickPointSymmetry(1e-7);
    EXPECT_EQ(ee.pickPointSymmetry(), 360.0);
    ee.setPickPointSymmetry(-45.0);
    EXPECT_EQ(ee.pickPointSymmetry(), -45.0);
}

TEST_F(EndEffectorTest, GripperTypeWithoutConfigThrowsExactText)
{
    EndEffector ee;
    ee.setObjectName(QStringLiteral("claw"));
    // The message text is part of the check, so the exception is caught by hand, and FAIL() covers
    // the case that nothing is thrown.
    try {
        ee.gripperType();
        FAIL() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_EQ(std::string(e.what()), "There is no gripper config for the tool \"claw\".");
    }
    ee.setGripperConfig(std::make_unique<test::TestGripper>());
    EXPECT_EQ(ee.gripperType(), test::TestGripper::kType);
}

TEST_F(EndEffectorTest, JsonKeysDependOnGripperConfig)
{
    const QJsonObject bare = filledTool()->toJson();
    EXPECT_EQ(bare.size(), 11);
    EXPECT_FALSE(bare.contains(json_keys::ee_type));
    EXPECT_FALSE(bare.contains(json_keys::gripper_config));
    EXPECT_FALSE(bare.contains(QStringLiteral("model_frame")));

    const QJsonObject full = filledTool(std::make_unique<test::TestGripper>(0.07))->toJson();
    EXPECT_EQ(full.size(), 13);
    EXPECT_EQ(full.value(json_keys::ee_type), QJsonValue(7));
    EXPECT_EQ(full.value(json_keys::gripper_config), QJsonValue(QJsonObject{{"width", 0.07}}));
    EXPECT_EQ(full.value(json_keys::guid).toString().front(), QLatin1Char('{'));
}

TEST_F(EndEffectorTest, JsonRoundTripReproducesTheTool)
{
    const std::unique_ptr<EndEffector> source = filledTool(std::make_unique<test::TestGripper>(0.07));
    // The copy starts with width 0.01 while the JSON says 0.07, so the width tells at the end
    // whether loading touched the configuration.
    EndEffector copy(std::make_unique<test::TestGripper>(0.01), nullptr);
    QSignalSpy spy(&copy, &EndEffector::tcpChanged);
    ASSERT_TRUE(copy.setFromJson(source->toJson()));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(copy.objectName(), source->objectName());
    EXPECT_EQ(copy.guid(), source->guid());
    // The pose is compared with a tolerance, unlike the plain numbers, which have to come back
    // exactly.
    EXPECT_TRUE(copy.tcp().isApprox(kTcp, 1e-15));
    EXPECT_EQ(copy.pickPointSymmetry(), 90.0);
    EXPECT_EQ(copy.model3dName(), source->model3dName());
    EXPECT_EQ(copy.colliModelName(), source->colliModelName());
    EXPECT_EQ(copy.bBoxLens(), source->bBoxLens());
    EXPECT_EQ(copy.bBoxCenter(), source->bBoxCenter());
    EXPECT_EQ(copy.transparency(), 0.25);
    EXPECT_TRUE(copy.isDefaultTool());
    EXPECT_TRUE(copy.isHeldWorkobjectFixedToFlange());
    // The gripper configuration is the host's to read: the copy keeps its own.
    EXPECT_EQ(static_cast<const test::TestGripper&>(*copy.gripperConfig()).width, 0.01);
}

TEST_F(EndEffectorTest, SetFromJsonWithoutTcpChangesNothing)
{
    const std::unique_ptr<EndEffector> ee = filledTool();
    const QJsonObject before = ee->toJson();
    QSignalSpy spy(ee.get(), &EndEffector::tcpChanged);
    // Null, an array of three numbers and a string are all refused as a TCP. The name and id
    // beside them are valid, so they would alter the tool if they were applied before the TCP is
    // found unusable.
    for (const QJsonValue& tcp : {QJsonValue(), QJsonValue(QJsonArray{1, 2, 3}), QJsonValue("x")}) {
        QJsonObject json{{json_keys::name, "other"}, {json_keys::guid, QUuid::createUuid().toString()}};
        if (!tcp.isUndefined())
            json.insert(json_keys::tcp, tcp);
        EXPECT_FALSE(ee->setFromJson(json));
    }
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(ee->toJson(), before);
}

TEST_F(EndEffectorTest, SetFromJsonAppliesDefaultsAndFillRules)
{
    const QJsonArray tcp = kTcp.toJson();
    // A symmetry of zero, or as close to it as -1e-9, is read as 10, whereas
    // setPickPointSymmetry() ignores such a value. Null and the string "90" are not JSON numbers
    // and give 360.
    const struct
    {
        QJsonValue symmetry;
        double expected;
    } symmetries[] = {{QJsonValue(0.0), 10.0}, {QJsonValue(-1e-9), 10.0}, {QJsonValue(), 360.0},
                      {QJsonValue(90), 90.0},  {QJsonValue("90"), 360.0}};
    for (const auto& c : symmetries) {
        QJsonObject json{{json_keys::tcp, tcp}};
        if (!c.symmetry.isUndefined())
            json.insert(QStringLiteral("pick_point_symmetry"), c.symmetry);
        EndEffector ee;
        ASSERT_TRUE(ee.setFromJson(json));
        EXPECT_EQ(ee.pickPointSymmetry(), c.expected);
        // Without an id in the JSON the one drawn by the constructor is overwritten with a null
        // id. Code that needs an id can load through deserializeWithNewUuid().
        EXPECT_TRUE(ee.guid().isNull());
        EXPECT_EQ(ee.transparency(), 1.0);
        EXPECT_FALSE(ee.isDefaultTool());
    }

    // An empty model name is filled from the other one, in either direction. Two given names stay
    // distinct and two empty ones stay empty.
    const struct
    {
        const char* display;
        const char* collision;
        const char* expectedDisplay;
        const char* expectedCollision;
    } names[] = {{"", "c.stl", "c.stl", "c.stl"}, {"d.stl", "", "d.stl", "d.stl"},
                 {"d.stl", "c.stl", "d.stl", "c.stl"}, {"", "", "", ""}};
    for (const auto& c : names) {
        EndEffector ee;
        ASSERT_TRUE(ee.setFromJson({{json_keys::tcp, tcp},
                                    {QStringLiteral("ee_model_3d_name"), c.display},
                                    {QStringLiteral("ee_collision_model_name"), c.collision}}));
        EXPECT_EQ(ee.model3dName(), QString::fromUtf8(c.expectedDisplay));
        EXPECT_EQ(ee.colliModelName(), QString::fromUtf8(c.expectedCollision));
    }
}

TEST_F(EndEffectorTest, SetFromJsonReadsModelFrameButNeverWritesIt)
{
    // The frame is an input only: toJson() omits it, so it does not survive saving and loading
    // again.
    Eigen::Affine3d frame = Eigen::Affine3d::Identity();
    frame.translation() << 0.1, 0.2, 0.3;
    const QJsonObject json{{json_keys::tcp, kTcp.toJson()}, {QStringLiteral("model_frame"), OAffine3d(frame).toJson()}};
    EndEffector ee;
    ASSERT_TRUE(ee.setFromJson(json));
    EXPECT_TRUE(ee.modelAffine().toEigen().isApprox(frame));
    EXPECT_FALSE(ee.toJson().contains(QStringLiteral("model_frame")));
}

TEST_F(EndEffectorTest, DeserializeWithNewUuidGivesFreshIdOrNull)
{
    const std::unique_ptr<EndEffector> source = filledTool();
    // The id is replaced while the name is kept. The gripper configuration comes from the argument
    // and not from the JSON.
    const QSharedPointer<EndEffector> copy =
        EndEffector::deserializeWithNewUuid(source->toJson(), std::make_unique<test::TestGripper>(), nullptr);
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->guid().isNull());
    EXPECT_NE(copy->guid(), source->guid());
    EXPECT_EQ(copy->objectName(), source->objectName());
    EXPECT_EQ(copy->gripperType(), test::TestGripper::kType);

    // Plain loading would leave a null id here, so this shows that a new id is assigned even when
    // the JSON has none.
    QJsonObject withoutId = source->toJson();
    withoutId.remove(json_keys::guid);
    const QSharedPointer<EndEffector> fresh = EndEffector::deserializeWithNewUuid(withoutId, nullptr, nullptr);
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(fresh->guid().isNull());

    // Without a TCP the result is a null pointer, which the caller has to check.
    EXPECT_FALSE(EndEffector::deserializeWithNewUuid(QJsonObject{{json_keys::name, "x"}}, nullptr, nullptr));
}

} // namespace
} // namespace orvo
