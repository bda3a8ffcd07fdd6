/*
 * Checks how a workobject's pose in its group and its shared size go to JSON and back, and how
 * they behave under copy and move. Sizes are rebuilt from JSON through registered forms, so the
 * fixture registers the test forms before each test. Unusable input is tolerated part by part: a
 * bad pose becomes the identity and a bad size becomes null, without affecting the other. Recorded
 * log messages show which inputs are reported and which pass silently.
 */
#include <orvo/workobject_info.h>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <orvo_app_util/app_keys.h>

#include "support/message_recorder.h"
#include "support/qt_printers.h"
#include "support/test_workobject_forms.h"

namespace orvo {
namespace {

using test::TestCuboid;

// Differs from the identity in position and rotation, so a pose that was read cannot be mistaken
// for the default Pose().
const Pose kObjInGroup(OVector3d(0.4, -0.1, 0.05), OQuaternion::fromRpy(0.0, 0.0, 0.7));

QSharedPointer<WorkobjectSize> cuboid(const OVector3d& extent, const QString& name = QString())
{
    auto size = QSharedPointer<TestCuboid>::create();
    size->setSize(extent);
    size->setWorkobjectName(name);
    return size;
}

class WorkobjectInfoTest : public testing::Test
{
protected:
    void SetUp() override { test::registerTestWorkobjectForms(); }
};

TEST_F(WorkobjectInfoTest, WritesItsKeysAndReadsThemBack)
{
    const WorkobjectInfo info(kObjInGroup, cuboid(OVector3d(0.3, 0.2, 0.1), "crate"));
    const QJsonObject json = info.toJson();
    // QJsonObject returns its keys sorted, so this comparison also proves that no further key is
    // written.
    EXPECT_EQ(json.keys(), (QStringList{"objInGroup", "targetObjectSize"}));
    EXPECT_EQ(json.value("objInGroup").toArray(), kObjInGroup.toJson());
    EXPECT_EQ(json.value("targetObjectSize").toObject(), info.size->toJson());

    const WorkobjectInfo back(json);
    EXPECT_EQ(back.objInGroup, kObjInGroup);
    ASSERT_TRUE(back.size);
    // A precision of 0.0 leaves no tolerance: the extent has to survive the round trip unchanged.
    EXPECT_TRUE(back.size->isApprox(*info.size, 0.0));
    EXPECT_EQ(back.size->workObjectName(), QStringLiteral("crate"));
    EXPECT_EQ(back.bbox(), OVector3d(0.3, 0.2, 0.1));
    EXPECT_EQ(back.toJson(), json);
}

TEST_F(WorkobjectInfoTest, ReadsArraySizeAsCuboid)
{
    const WorkobjectInfo info(QJsonObject{{"objInGroup", kObjInGroup.toJson()},
                                          {"targetObjectSize", QJsonArray{0.5, 0.6, 0.7}}});
    ASSERT_TRUE(dynamic_cast<TestCuboid*>(info.size.data()));
    EXPECT_EQ(info.bbox(), OVector3d(0.5, 0.6, 0.7));
}

TEST_F(WorkobjectInfoTest, CopiesShareTheSizeAndMoveEmptiesTheSource)
{
    WorkobjectInfo info(kObjInGroup, cuboid(OVector3d(0.1, 0.1, 0.1)));
    const WorkobjectInfo copy(info);
    WorkobjectInfo assigned;
    assigned = info;
    EXPECT_EQ(copy.size.data(), info.size.data());
    EXPECT_EQ(assigned.size.data(), info.size.data());
    // The const of copy covers the pointer, not the size behind it, so a change made here shows up
    // in info as well.
    copy.size->setSafeBottomDist(0.02);
    EXPECT_EQ(info.size->safeBottomDist(), 0.02);

    // The raw address is kept because info.size is null after the move and could no longer be
    // compared.
    WorkobjectSize* const shared = info.size.data();
    WorkobjectInfo moved(std::move(info));
    EXPECT_EQ(moved.size.data(), shared);
    EXPECT_TRUE(info.size.isNull()); // NOLINT(bugprone-use-after-move): the move's promise
    WorkobjectInfo target;
    target = std::move(moved);
    EXPECT_EQ(target.size.data(), shared);
    EXPECT_TRUE(moved.size.isNull()); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(target.objInGroup, kObjInGroup);
}

TEST_F(WorkobjectInfoTest, NullSizeWritesEmptySizeAndZeroExtent)
{
    const WorkobjectInfo info(kObjInGroup, nullptr);
    EXPECT_EQ(info.bbox(), OVector3d());
    const QJsonObject json = info.toJson();
    EXPECT_EQ(json.value("objInGroup").toArray(), kObjInGroup.toJson());
    // A null size is written as an empty object rather than left out. Reading that object gives
    // null again without a log message, so the round trip is silent.
    EXPECT_EQ(json.value("targetObjectSize"), QJsonValue(QJsonObject()));

    test::MessageRecorder recorder;
    const WorkobjectInfo back(json);
    EXPECT_EQ(back.objInGroup, kObjInGroup);
    EXPECT_TRUE(back.size.isNull());
    EXPECT_TRUE(recorder.messages().isEmpty());
}

TEST_F(WorkobjectInfoTest, UnusablePoseGivesIdentityAndKeepsSize)
{
    const double inf = std::numeric_limits<double>::infinity();
    // The first two arrays have the wrong number of entries, 3 and 8. The next three have seven,
    // but with an infinity, a NaN or nothing except zeros, which leaves no usable quaternion. The
    // last two values are not arrays at all.
    const QJsonValue poses[] = {QJsonArray{1, 2, 3}, QJsonArray{0, 0, 0, 1, 0, 0, 0, 0},
                                QJsonArray{inf, 0, 0, 1, 0, 0, 0}, QJsonArray{0, 0, 0, std::nan(""), 0, 0, 0},
                                QJsonArray{0, 0, 0, 0, 0, 0, 0}, QJsonValue("pose"), QJsonValue(QJsonObject())};
    for (const QJsonValue& pose : poses) {
        SCOPED_TRACE(QJsonDocument(QJsonObject{{"p", pose}}).toJson(QJsonDocument::Compact).toStdString());
        const WorkobjectInfo info(QJsonObject{{"objInGroup", pose}, {"targetObjectSize", QJsonArray{1, 1, 1}}});
        EXPECT_EQ(info.objInGroup, Pose());
        EXPECT_TRUE(info.size);
    }
}

TEST_F(WorkobjectInfoTest, ToObjInfosReadsEveryElement)
{
    const QJsonObject valid = WorkobjectInfo(kObjInGroup, cuboid(OVector3d(0.2, 0.3, 0.4))).toJson();
    test::MessageRecorder recorder;
    // Unusable elements still produce an entry, so indexes in the result match those in the array.
    // Only index 2 is complete; the valid object at index 4 is wrapped in another array and is not
    // unwrapped.
    const std::vector<WorkobjectInfo> infos = toObjInfos(
        QJsonArray{1, QJsonObject(), valid, "text", QJsonArray{valid}, QJsonValue::Null,
                   QJsonObject{{"targetObjectSize", QJsonObject{{json_keys::object_type, "cone"}}}}});
    ASSERT_EQ(infos.size(), 7u);
    for (size_t i = 0; i < infos.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(infos[i].size.isNull(), i != 2);
        EXPECT_EQ(infos[i].objInGroup, i == 2 ? kObjInGroup : Pose());
    }
    EXPECT_EQ(infos[2].bbox(), OVector3d(0.2, 0.3, 0.4));
    // Six elements end up without a size, but only the one that names an unregistered form is
    // reported.
    ASSERT_EQ(recorder.messages().size(), 1);
    EXPECT_EQ(recorder.messages()[0].text, QStringLiteral("Failed to create object size for: cone"));
    EXPECT_TRUE(toObjInfos(QJsonArray()).empty());
}

} // namespace
} // namespace orvo
