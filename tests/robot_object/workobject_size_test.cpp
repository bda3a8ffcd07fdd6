/*
 * Checks how workobject sizes are created from JSON and how the creator behind them maps form
 * names to factory functions. A JSON value selects a form by name, with the cuboid as fallback;
 * the creator builds it, and the form then reads the whole value itself. SpyForm records what it
 * was given and can refuse, which separates a form that declines from a name that is unknown. The
 * registry behind the static functions is shared by the tests, whereas the creator tests use local
 * instances and also cover copying, moving and concurrent use.
 */
#include <orvo/workobject_size.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <QJsonArray>

#include <gtest/gtest.h>

#include <orvo_app_util/app_keys.h>

#include "support/message_recorder.h"
#include "support/qt_printers.h"
#include "support/test_workobject_forms.h"

namespace orvo {
namespace {

using test::SpyForm;
using test::TestCuboid;

class WorkobjectSizeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        test::registerTestWorkobjectForms();
        // The flag is static and outlives a test, so a refusal left on by an earlier test would
        // otherwise make later creations fail.
        SpyForm::refuseNextForms() = false;
    }
};

TEST_F(WorkobjectSizeTest, ConstantsHaveTheirTexts)
{
    EXPECT_EQ(kCompoundGeometryType, QStringLiteral("CompoundGeometry"));
    EXPECT_EQ(json_keys::tag, QStringLiteral("tag"));
    EXPECT_EQ(json_keys::safe_bottom_dist, QStringLiteral("safe_bottom_dist"));
}

TEST_F(WorkobjectSizeTest, NonObjectsAndEmptyObjectGiveNullWithoutMessage)
{
    const QJsonValue values[] = {QJsonValue(QJsonObject()), QJsonValue("cuboid"), QJsonValue(1.5),
                                 QJsonValue(true), QJsonValue(QJsonValue::Null), QJsonValue(QJsonValue::Undefined)};
    test::MessageRecorder recorder;
    for (const QJsonValue& value : values) {
        SCOPED_TRACE(static_cast<int>(value.type()));
        EXPECT_TRUE(WorkobjectSize::fromJson(value).isNull());
    }
    EXPECT_TRUE(recorder.messages().isEmpty());
}

TEST_F(WorkobjectSizeTest, ArrayCreatesCuboidWithEmptyName)
{
    // A bare array holds just the three extents, so there is no place for a name and it stays
    // empty.
    const QSharedPointer<WorkobjectSize> size = WorkobjectSize::fromJson(QJsonArray{0.1, 0.2, 0.3});
    ASSERT_TRUE(size);
    ASSERT_TRUE(dynamic_cast<TestCuboid*>(size.data()));
    EXPECT_EQ(size->bbox(), OVector3d(0.1, 0.2, 0.3));
    EXPECT_TRUE(size->workObjectName().isEmpty());
}

TEST_F(WorkobjectSizeTest, ObjectWithNameOnlyCreatesNamedCuboid)
{
    const QSharedPointer<WorkobjectSize> size = WorkobjectSize::fromJson(QJsonObject{{"workobjectName", "crate"}});
    ASSERT_TRUE(dynamic_cast<TestCuboid*>(size.data()));
    EXPECT_EQ(size->workObjectName(), QStringLiteral("crate"));
    // A form name that is not a text also falls back to "cuboid".
    EXPECT_TRUE(dynamic_cast<TestCuboid*>(WorkobjectSize::fromJson(QJsonObject{{json_keys::object_type, 3}}).data()));
}

TEST_F(WorkobjectSizeTest, NamedFormGetsWholeValueAndItsFormName)
{
    const QJsonObject json{{json_keys::object_type, "spy"}, {"workobjectName", "w1"}, {"extra", 2}};
    const QSharedPointer<WorkobjectSize> size = WorkobjectSize::fromJson(json);
    auto* spy = dynamic_cast<SpyForm*>(size.data());
    ASSERT_TRUE(spy);
    // The form receives the complete object, including keys the base does not know such as
    // "extra", so it can read its own data from it.
    EXPECT_EQ(spy->readValue, QJsonValue(json));
    EXPECT_EQ(spy->form, QStringLiteral("spy"));
    EXPECT_EQ(spy->workObjectName(), QStringLiteral("w1"));
}

TEST_F(WorkobjectSizeTest, UnregisteredFormLogsCriticalLine)
{
    test::MessageRecorder recorder;
    EXPECT_TRUE(WorkobjectSize::fromJson(QJsonObject{{json_keys::object_type, "sphere"}}).isNull());
    ASSERT_EQ(recorder.messages().size(), 1);
    EXPECT_EQ(recorder.messages()[0].type, QtCriticalMsg);
    EXPECT_EQ(recorder.messages()[0].category, QStringLiteral("default"));
    EXPECT_EQ(recorder.messages()[0].text, QStringLiteral("Failed to create object size for: sphere"));
}

TEST_F(WorkobjectSizeTest, RefusingFormGivesNullWithoutMessage)
{
    test::MessageRecorder recorder;
    SpyForm::refuseNextForms() = true;
    EXPECT_TRUE(WorkobjectSize::fromJson(QJsonObject{{json_keys::object_type, "spy"}}).isNull());
    // The flag has to be off again before the next check; otherwise the null result would not show
    // that "refuseJson" alone makes the form refuse.
    SpyForm::refuseNextForms() = false;
    EXPECT_TRUE(WorkobjectSize::fromJson(QJsonObject{{json_keys::object_type, "spy"}, {"refuseJson", true}}).isNull());
    EXPECT_TRUE(recorder.messages().isEmpty());
}

TEST_F(WorkobjectSizeTest, BaseJsonHoldsOnlyTheName)
{
    SpyForm spy;
    spy.setWorkobjectName("pallet");
    spy.setSafeBottomDist(0.05);
    // The safe bottom distance is not part of the base JSON. The 0.05 set above is therefore lost
    // on the way, and the size read back reports 0.0.
    EXPECT_EQ(spy.toJson(), (QJsonObject{{"workobjectName", "pallet"}}));
    SpyForm back;
    EXPECT_TRUE(back.setFromJson(spy.toJson()));
    EXPECT_EQ(back.workObjectName(), QStringLiteral("pallet"));
    EXPECT_EQ(back.safeBottomDist(), 0.0);
    // A value that is not an object is accepted too, and it resets the name: "pallet" from the
    // previous read must not remain.
    EXPECT_TRUE(back.setFromJson(QJsonValue(QJsonArray{1, 2})));
    EXPECT_TRUE(back.workObjectName().isEmpty());
}

TEST_F(WorkobjectSizeTest, BaseDefinitions)
{
    SpyForm spy;
    EXPECT_EQ(spy.safeBottomDist(), 0.0);
    EXPECT_TRUE(spy.workObjectName().isEmpty());
    EXPECT_EQ(spy.createSafeBottom(nullptr), nullptr);
    EXPECT_EQ(spy.collisionModelOriginInObjPose(), spy.collisionModelOrigin());
    EXPECT_EQ(spy.rotation(), OQuaternion());
    EXPECT_TRUE(spy.isValidSize());
    // One infinite coordinate is enough to make the size invalid, even though the other two are
    // usable.
    spy.extent = OVector3d(0.1, std::numeric_limits<double>::infinity(), 0.3);
    EXPECT_FALSE(spy.isValidSize());

    SpyForm copy(spy);
    spy.setSafeBottomDist(0.2);
    spy.setWorkobjectName("a");
    // The copy was made before the distance and name were set, so both values can only arrive
    // through this assignment.
    copy = spy;
    EXPECT_EQ(copy.safeBottomDist(), 0.2);
    EXPECT_EQ(copy.workObjectName(), QStringLiteral("a"));
}

TEST_F(WorkobjectSizeTest, IsApproxPassesSinglePrecisionEpsilon)
{
    SpyForm spy;
    EXPECT_TRUE(spy.isApprox(SpyForm()));
    // This is 2^-23, the float epsilon. It is exactly representable as a double, so an exact
    // comparison works.
    EXPECT_EQ(spy.lastPrecision, 1.1920928955078125e-7);

    TestCuboid a, b;
    a.setSize(OVector3d(1.0, 1.0, 1.0));
    // The difference of 1.0e-7 lies below the default precision of about 1.19e-7, and the 2.0e-7
    // used next lies above it. With extents of 1.0, absolute and relative tolerances amount to the
    // same.
    b.setSize(OVector3d(1.0, 1.0, 1.0 + 1.0e-7));
    EXPECT_TRUE(a.isApprox(b));
    b.setSize(OVector3d(1.0, 1.0, 1.0 + 2.0e-7));
    EXPECT_FALSE(a.isApprox(b));
}

TEST_F(WorkobjectSizeTest, StaticCreatorsUseTheirFormNames)
{
    // The static creators return a raw pointer that the caller owns, hence the unique_ptr around
    // each result.
    std::unique_ptr<WorkobjectSize> cuboid(WorkobjectSize::defaultObjSize());
    EXPECT_TRUE(dynamic_cast<TestCuboid*>(cuboid.get()));
    std::unique_ptr<WorkobjectSize> spy(WorkobjectSize::createObjSize("spy"));
    EXPECT_TRUE(dynamic_cast<SpyForm*>(spy.get()));
    EXPECT_EQ(WorkobjectSize::createObjSize("Spy"), nullptr);
    EXPECT_EQ(WorkobjectSize::createObjSize(""), nullptr);

    WorkobjectSizeCreator& creator = WorkobjectSize::creator();
    // The shared creator keeps its forms for the whole process. The null result can be expected
    // only while the name is unregistered, which is no longer so when this test is repeated in one
    // run.
    if (creator.creatorMap().count(kCompoundGeometryType.toLatin1()) == 0) {
        EXPECT_EQ(WorkobjectSize::createPlaceholderForCompoundGeometry(), nullptr);
    }
    creator.registerForm(kCompoundGeometryType.toLatin1(), [] { return new SpyForm; });
    std::unique_ptr<WorkobjectSize> compound(WorkobjectSize::createPlaceholderForCompoundGeometry());
    EXPECT_TRUE(dynamic_cast<SpyForm*>(compound.get()));
}

TEST(WorkobjectSizeCreator, RegistersEachNameOnce)
{
    WorkobjectSizeCreator creator;
    EXPECT_FALSE(creator.registerForm("", [] { return new SpyForm; }));
    EXPECT_FALSE(creator.registerForm("box", nullptr));
    EXPECT_TRUE(creator.registerForm("box", [] { return new TestCuboid; }));
    // A second registration is refused and does not replace the first: "box" still creates a
    // TestCuboid below. Names are case-sensitive, so "Box" counts as a new one.
    EXPECT_FALSE(creator.registerForm("box", [] { return new SpyForm; }));
    EXPECT_TRUE(creator.registerForm("Box", [] { return new SpyForm; }));
    EXPECT_TRUE(creator.registerForm("a", [] { return new SpyForm; }));

    std::vector<QByteArray> names;
    for (const auto& entry : creator.creatorMap())
        names.push_back(entry.first);
    // The map iterates in byte order, where upper case comes before lower case: "Box", then "a",
    // then "box".
    EXPECT_EQ(names, (std::vector<QByteArray>{"Box", "a", "box"}));
    std::unique_ptr<WorkobjectSize> box(creator.create("box"));
    EXPECT_TRUE(dynamic_cast<TestCuboid*>(box.get()));
    EXPECT_EQ(creator.create("cuboid"), nullptr);
}

TEST(WorkobjectSizeCreator, CopiesAndMovesActOnTheMap)
{
    WorkobjectSizeCreator creator;
    creator.registerForm("box", [] { return new TestCuboid; });
    WorkobjectSizeCreator copy(creator);
    // Registered after the copy was taken, so the copy must still hold one form until it is
    // assigned again.
    creator.registerForm("spy", [] { return new SpyForm; });
    EXPECT_EQ(copy.creatorMap().size(), 1u);
    copy = creator;
    EXPECT_EQ(copy.creatorMap().size(), 2u);
    WorkobjectSizeCreator moved(std::move(copy));
    EXPECT_EQ(moved.creatorMap().size(), 2u);
    WorkobjectSizeCreator target;
    target = std::move(moved);
    EXPECT_EQ(target.creatorMap().size(), 2u);
    std::unique_ptr<WorkobjectSize> spy(target.create("spy"));
    EXPECT_TRUE(dynamic_cast<SpyForm*>(spy.get()));
}

TEST(WorkobjectSizeCreator, RegistersAndCreatesFromManyThreads)
{
    WorkobjectSizeCreator creator;
    creator.registerForm("box", [] { return new TestCuboid; });
    std::atomic<int> created{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&creator, &created, t] {
            for (int i = 0; i < 200; ++i) {
                // With i below 200 and steps of 1000 per thread, the names cannot collide: thread
                // 0 uses form0 to form199, thread 3 uses form3000 to form3199.
                creator.registerForm(QByteArray("form") + QByteArray::number(t * 1000 + i), [] { return new SpyForm; });
                std::unique_ptr<WorkobjectSize> size(creator.create("box"));
                if (size)
                    ++created;
            }
        });
    }
    // All threads must have finished before the counter and the map are read, or the totals could
    // still be changing.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(created.load(), 800);
    // Four threads add 200 names each, and "box" was there before: 4 * 200 + 1 = 801.
    EXPECT_EQ(creator.creatorMap().size(), 801u);
}

} // namespace
} // namespace orvo
