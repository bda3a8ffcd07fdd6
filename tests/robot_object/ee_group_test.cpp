/*
 * Checks how EeGroup keeps its list of tools and the number of the current one through adding,
 * removing, selecting, reordering and JSON loading. A typical test fills a group, attaches a
 * SignalLog, performs an operation and compares both the state and the exact sequence of signals.
 * SignalLog records from the moment it is built, so it comes after setup calls whose signals
 * should stay out of the result. A changed number, a changed TCP and a changed list are announced
 * by separate signals.
 */
#include <orvo/ee_group.h>

#include <QJsonArray>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

#include <orvo_app_util/app_keys.h>
#include <orvo_util/logging.h>

#include "support/context_translator.h"
#include "support/message_recorder.h"
#include "support/meta_types.h"
#include "support/qt_printers.h"
#include "support/test_gripper.h"

namespace orvo {
namespace {

// Equal to uint(-1). A group without a current tool reports it as its index, and toJson() writes
// it as -1.
constexpr uint kNone = 4294967295u;

/// The group's signals in the order they arrive, as "tcpChanged(i)", "currentEeChanged", "eeGroupChanged".
class SignalLog
{
public:
    // The lambdas capture this, so the connections must not outlive the log. m_context is their
    // receiver, and its destruction drops them, which lets a log go before the group it watches.
    explicit SignalLog(EeGroup& group)
    {
        QObject::connect(&group, &EeGroup::tcpChanged, &m_context,
                         [this](uint i) { m_entries << QStringLiteral("tcpChanged(%1)").arg(i); });
        QObject::connect(&group, &EeGroup::currentEeChanged, &m_context,
                         [this] { m_entries << QStringLiteral("currentEeChanged"); });
        QObject::connect(&group, &EeGroup::eeGroupChanged, &m_context,
                         [this] { m_entries << QStringLiteral("eeGroupChanged"); });
    }
    // Empties the log as well, so each call reports only what arrived since the previous one.
    QStringList take() { return std::exchange(m_entries, {}); }

private:
    QObject m_context;
    QStringList m_entries;
};

// The tool gets no QObject parent, because the shared pointer is its owner and a parent would try
// to delete it as well.
QSharedPointer<EndEffector> makeTool(const QString& name, const Pose& tcp = Pose())
{
    QSharedPointer<EndEffector> ee(new EndEffector);
    ee->setObjectName(name);
    ee->setTcp(tcp);
    return ee;
}

Pose offsetTcp(double z)
{
    return Pose(OVector3d(0.0, 0.0, z));
}

/// A group of @p count tools "t0", "t1", ... with TCP offsets 0.1, 0.2, ... along z, current @p current.
void fill(EeGroup& group, int count, uint current)
{
    // Tool i gets 0.1 * (i + 1), so t0 has 0.1 and t1 has 0.2. No TCP equals the default Pose,
    // which lets a test tell a found tool from the fallback for a missing one.
    for (int i = 0; i < count; ++i)
        group.addEeSilently(makeTool(QStringLiteral("t%1").arg(i), offsetTcp(0.1 * (i + 1))));
    // Selecting comes after adding because an index beyond the list is ignored. With kNone a new
    // group stays without a current tool.
    group.setCurrentIndex(current);
}

QStringList names(const EeGroup& group)
{
    QStringList result;
    for (const QSharedPointer<EndEffector>& ee : group.group())
        result << ee->objectName();
    return result;
}

class EeGroupTest : public testing::Test
{
protected:
    void SetUp() override { test::registerMetaTypes(); }
};

TEST_F(EeGroupTest, NewGroupHasNoTools)
{
    EeGroup group;
    EXPECT_EQ(group.size(), 0u);
    EXPECT_TRUE(group.empty());
    EXPECT_EQ(group.currentIndex(), kNone);
    EXPECT_FALSE(group.currentEe());
    EXPECT_EQ(group.tcp(), Pose());
    EXPECT_TRUE(group.getCurrentName().isEmpty());
    EXPECT_FALSE(group.isCurrentEeValid());
    EXPECT_EQ(group.toJson(), (QJsonObject{{"end_effectors", QJsonArray()}, {"current_tool_index", -1}}));
}

TEST_F(EeGroupTest, MetaObjectDeclaresMethodsInOrder)
{
    const QMetaObject* meta = EeGroup().metaObject();
    EXPECT_STREQ(meta->className(), "orvo::EeGroup");
    const char* expected[] = {"tcpChanged(uint)", "currentEeChanged()", "showVacuumGripper(QSharedPointer<EndEffector>)",
                              "eeGroupChanged()", "setCurrentIndex(uint)", "on_ee_tcpChanged(Pose)"};
    // methodOffset() skips what the base class declares. Signatures are kept as text, hence the
    // unqualified EndEffector and Pose. Adding or moving a signal or slot shifts the indices and
    // fails here.
    ASSERT_EQ(meta->methodCount() - meta->methodOffset(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(meta->method(meta->methodOffset() + i).methodSignature(), QByteArray(expected[i]));
}

TEST_F(EeGroupTest, AddDefaultToolBecomesCurrentSilently)
{
    // The translator must exist before the tool is added, because the translated text becomes the
    // tool's stored name. It turns a text into context|text, which shows the context used for the
    // lookup.
    test::ContextTranslator translator;
    EeGroup group;
    SignalLog log(group);
    group.addDefaultTool(std::make_unique<test::TestGripper>());
    ASSERT_EQ(group.size(), 1u);
    EXPECT_EQ(group.currentIndex(), 0u);
    EXPECT_EQ(group.getCurrentName(), QStringLiteral("orvo::EeGroup|Default tool"));
    EXPECT_TRUE(group.currentEe()->isDefaultTool());
    EXPECT_EQ(group.currentEe()->gripperType(), test::TestGripper::kType);
    EXPECT_EQ(group.currentEe()->parent(), nullptr);
    EXPECT_EQ(displayedEeName(group.currentEe()), tredDefaultToolName());

    // A second default tool does not take the place of a current tool.
    group.addDefaultTool(nullptr);
    EXPECT_EQ(group.size(), 2u);
    EXPECT_EQ(group.currentIndex(), 0u);
    EXPECT_TRUE(log.take().isEmpty());
}

TEST_F(EeGroupTest, AddEeSilentlyKeepsNoCurrentTool)
{
    EeGroup group;
    SignalLog log(group);
    fill(group, 3, kNone);
    EXPECT_EQ(group.currentIndex(), kNone);
    EXPECT_TRUE(log.take().isEmpty());
    group.removeEe(0);
    EXPECT_EQ(group.currentIndex(), kNone - 1);
    EXPECT_EQ(log.take(), (QStringList{"eeGroupChanged", "currentEeChanged"}));
}

TEST_F(EeGroupTest, RemoveEeShiftsCurrentWithExactSignalOrder)
{
    // Removing the current tool hands its place to the one before it, or at index 0 to the one
    // that slides down into 0. Removing a tool below the current one lowers the number but keeps
    // the tool, so current 1 becomes 0 without tcpChanged. Removing one above leaves the number
    // alone. Removing the only tool leaves kNone, which tcpChanged then carries. The indices -1
    // and 3 change nothing and emit nothing.
    const struct
    {
        int count;
        uint current;
        int removed;
        uint expectedCurrent;
        QStringList signalOrder;
    } cases[] = {
        {3, 1, 1, 0, {"eeGroupChanged", "tcpChanged(0)", "currentEeChanged"}},
        {3, 1, 0, 0, {"eeGroupChanged", "currentEeChanged"}},
        {3, 1, 2, 1, {"eeGroupChanged"}},
        {1, 0, 0, kNone, {"eeGroupChanged", "tcpChanged(4294967295)", "currentEeChanged"}},
        {2, 0, 0, 0, {"eeGroupChanged", "tcpChanged(0)", "currentEeChanged"}},
        {3, 2, 2, 1, {"eeGroupChanged", "tcpChanged(1)", "currentEeChanged"}},
        {3, 1, -1, 1, {}},
        {3, 1, 3, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " tools, current " << c.current << ", remove " << c.removed);
        EeGroup group;
        fill(group, c.count, c.current);
        SignalLog log(group);
        QSignalSpy tcpSpy(&group, &EeGroup::tcpChanged);
        group.removeEe(c.removed);
        EXPECT_EQ(group.currentIndex(), c.expectedCurrent);
        EXPECT_EQ(log.take(), c.signalOrder);
        // The cast covers both invalid sides with one comparison: uint(-1) is 4294967295, which is
        // not below 3, so the size stays 3.
        EXPECT_EQ(group.size(), uint(c.count - (uint(c.removed) < uint(c.count) ? 1 : 0)));
        if (tcpSpy.count() == 1) {
            EXPECT_EQ(tcpSpy.at(0).at(0).toUInt(), c.expectedCurrent);
        }
    }
}

TEST_F(EeGroupTest, SetCurrentIndexSignalsTcpOnlyForAnotherTcpOrName)
{
    EeGroup group;
    group.addEeSilently(makeTool("a", offsetTcp(0.1)));
    // The difference of 1e-8 is below 2^-23, about 1.19e-7, so this counts as the same TCP as that
    // of tool 0.
    group.addEeSilently(makeTool("a", offsetTcp(0.1 + 1e-8)));
    group.addEeSilently(makeTool("b", offsetTcp(0.1)));
    group.addEeSilently(makeTool("c", offsetTcp(0.3)));
    SignalLog log(group);

    // Here currentEeChanged comes before tcpChanged, the reverse of their order in removeEe().
    group.setCurrentIndex(0);
    EXPECT_EQ(log.take(), (QStringList{"currentEeChanged", "tcpChanged(0)"})); // from no tool to one
    group.setCurrentIndex(1);
    EXPECT_EQ(log.take(), (QStringList{"currentEeChanged"})); // same name, TCP within 2^-23
    group.setCurrentIndex(2);
    EXPECT_EQ(log.take(), (QStringList{"currentEeChanged", "tcpChanged(2)"})); // another name
    // Three requests without effect: the index that is already current, the first index past the
    // four tools, and kNone. This setter therefore does not clear a selection.
    group.setCurrentIndex(2);
    group.setCurrentIndex(4);
    group.setCurrentIndex(kNone);
    EXPECT_TRUE(log.take().isEmpty());
    group.setCurrentIndexByName("c");
    EXPECT_EQ(group.currentIndex(), 3u);
    EXPECT_EQ(log.take(), (QStringList{"currentEeChanged", "tcpChanged(3)"}));
    group.setCurrentIndexByName("nobody");
    EXPECT_EQ(group.currentIndex(), 3u);
    EXPECT_TRUE(log.take().isEmpty());
}

TEST_F(EeGroupTest, RelaysTcpChangesOfEveryToolWithItsPosition)
{
    EeGroup group;
    fill(group, 3, 0);
    SignalLog log(group);
    // Tool 2 is changed first although tool 0 is current, so the relayed number must come from the
    // sender's position and not from the current index.
    group.getEeOf(2)->setTcp(offsetTcp(0.5));
    group.getEeOf(0)->setTcp(offsetTcp(0.5));
    EXPECT_EQ(log.take(), (QStringList{"tcpChanged(2)", "tcpChanged(0)"}));
    EXPECT_EQ(group.tcp(2), offsetTcp(0.5));
}

TEST_F(EeGroupTest, RemovedToolStillAliveLogsSignalSlotError)
{
    EeGroup group;
    fill(group, 2, 0);
    // The extra reference keeps the tool alive after its removal. Its signal still reaches the
    // group, which no longer has a position for the sender, so it logs a critical message and
    // emits nothing.
    const QSharedPointer<EndEffector> kept = group.getEeOf(1);
    group.removeEe(1);
    SignalLog log(group);
    test::MessageRecorder recorder;
    kept->setTcp(offsetTcp(0.7));
    EXPECT_TRUE(log.take().isEmpty());
    ASSERT_EQ(recorder.messages().size(), 1);
    EXPECT_EQ(recorder.messages()[0].type, QtCriticalMsg);
    EXPECT_EQ(recorder.messages()[0].text, QStringLiteral("Signal/Slot error in EeGroup"));
}

TEST_F(EeGroupTest, SetFromJsonNamesUnnamedToolsAndSelectsCurrent)
{
    test::ContextTranslator translator;
    // The tool has a TCP but no name, so the group composes one from a translated prefix and the
    // position, counted from 0.
    const QJsonObject tool{{json_keys::tcp, offsetTcp(0.2).toJson()}};
    EeGroup group;
    SignalLog log(group);
    ASSERT_TRUE(group.setFromJson({{"end_effectors", QJsonArray{tool, tool}}, {"current_tool_index", 1}}));
    EXPECT_EQ(names(group), (QStringList{"orvo::EeGroup|tcp-0", "orvo::EeGroup|tcp-1"}));
    EXPECT_EQ(group.currentIndex(), 1u);
    // Loading announces the selection first and the list last, so a listener of currentEeChanged
    // runs before it has heard of the new list.
    EXPECT_EQ(log.take(), (QStringList{"currentEeChanged", "tcpChanged(1)", "eeGroupChanged"}));
    EXPECT_FALSE(group.currentEe()->gripperConfig());

    // Without an index the first tool is current; it already was by number, so only the list is announced.
    group.setCurrentIndex(0);
    log.take();
    ASSERT_TRUE(group.setFromJson({{"end_effectors", QJsonArray{tool}}}));
    EXPECT_EQ(group.currentIndex(), 0u);
    EXPECT_EQ(log.take(), (QStringList{"eeGroupChanged"}));

    // An empty list keeps the old number, which now designates no tool.
    ASSERT_TRUE(group.setFromJson({{"end_effectors", QJsonArray()}}));
    EXPECT_EQ(group.currentIndex(), 0u);
    EXPECT_FALSE(group.currentEe());
    EXPECT_EQ(log.take(), (QStringList{"eeGroupChanged"}));
}

TEST_F(EeGroupTest, SetFromJsonStopsAtToolWithoutTcp)
{
    const QJsonObject good{{json_keys::name, "good"}, {json_keys::tcp, offsetTcp(0.2).toJson()}};
    const QJsonObject bad{{json_keys::name, "bad"}};
    EeGroup group;
    fill(group, 3, 2);
    SignalLog log(group);
    // A failed load is not rolled back. The three old tools are gone, the first entry stays, and
    // reading ends at the second. The requested index 0 is not applied either, so the number stays
    // 2 while the group holds one tool.
    EXPECT_FALSE(group.setFromJson({{"end_effectors", QJsonArray{good, bad, good}}, {"current_tool_index", 0}}));
    EXPECT_EQ(names(group), (QStringList{"good"}));
    EXPECT_EQ(group.currentIndex(), 2u);
    EXPECT_TRUE(log.take().isEmpty());
}

TEST_F(EeGroupTest, JsonRoundTripIsLossless)
{
    EeGroup source;
    fill(source, 3, 1);
    // Both model names are set because loading fills an empty one from the other, which would make
    // the copy's JSON differ from the source's.
    source.getEeOf(1)->setModel3dName("gripper.stl");
    source.getEeOf(1)->setColliModelName("gripper_collision.stl");
    source.getEeOf(2)->setTransparency(0.5);
    EeGroup copy;
    ASSERT_TRUE(copy.setFromJson(source.toJson()));
    EXPECT_EQ(copy.toJson(), source.toJson());
    EXPECT_EQ(copy.currentIndex(), 1u);
    EXPECT_EQ(copy.getEeOf(source.getEeOf(2)->guid()), copy.getEeOf(2));
}

TEST_F(EeGroupTest, ReorderSortsByGivenNamesAndKeepsIndexNumber)
{
    EeGroup group;
    fill(group, 3, 0);
    SignalLog log(group);
    // The number is kept, not the tool: 0 meant t0 before and means t2 afterwards, yet neither
    // currentEeChanged nor tcpChanged is emitted. Listeners must treat eeGroupChanged as a
    // possible change of the current tool.
    group.reorder({"t2", "t1", "t0"});
    EXPECT_EQ(names(group), (QStringList{"t2", "t1", "t0"}));
    EXPECT_EQ(group.currentIndex(), 0u);
    EXPECT_EQ(group.getCurrentName(), QStringLiteral("t2"));
    EXPECT_EQ(log.take(), (QStringList{"eeGroupChanged"}));

    // Each of these lists is refused as a whole and without a signal: one has an unknown name, one
    // is too short and one is too long.
    group.reorder({"t2", "t1", "other"});
    group.reorder({"t2", "t1"});
    group.reorder({"t2", "t1", "t0", "t3"});
    EXPECT_EQ(names(group), (QStringList{"t2", "t1", "t0"}));
    EXPECT_TRUE(log.take().isEmpty());

    group.reorder({"t2", "t1", "t0"});
    EXPECT_EQ(log.take(), (QStringList{"eeGroupChanged"}));

    EeGroup empty;
    SignalLog emptyLog(empty);
    empty.reorder({});
    EXPECT_EQ(emptyLog.take(), (QStringList{"eeGroupChanged"}));
}

TEST_F(EeGroupTest, RemoveUnsupportedModelsClearsNamesWithWarnings)
{
    EeGroup group;
    fill(group, 2, 0);
    group.getEeOf(0)->setModel3dName("a.stl");
    group.getEeOf(0)->setColliModelName("a_c.stl");
    group.getEeOf(1)->setModel3dName("b.stl");
    SignalLog log(group);
    {
        test::MessageRecorder recorder;
        group.removeUnsupportedModels({"b.stl"});
        ASSERT_EQ(recorder.messages().size(), 2);
        EXPECT_EQ(recorder.messages()[0].type, QtWarningMsg);
        EXPECT_EQ(recorder.messages()[0].category, QStringLiteral("Tool"));
        EXPECT_EQ(recorder.messages()[0].text,
                  QStringLiteral("The model \"a.stl\" is no longer supported, and has been removed from the "
                                 "settings of the tool \"t0\"."));
        EXPECT_EQ(recorder.messages()[1].text,
                  QStringLiteral("The model \"a_c.stl\" is no longer supported, and has been removed from the "
                                 "settings of the tool \"t0\"."));
    }
    EXPECT_TRUE(group.getEeOf(0)->model3dName().isEmpty());
    EXPECT_TRUE(group.getEeOf(0)->colliModelName().isEmpty());
    EXPECT_EQ(group.getEeOf(1)->model3dName(), QStringLiteral("b.stl"));

    // With the category's warnings off, names are cleared all the same.
    QLoggingCategory::setFilterRules(QStringLiteral("Tool.warning=false"));
    {
        test::MessageRecorder recorder;
        group.removeUnsupportedModels({});
        EXPECT_TRUE(recorder.messages().isEmpty());
    }
    // Filter rules apply to the whole process, so they are reset here and do not silence the
    // category in later tests.
    QLoggingCategory::setFilterRules(QString());
    EXPECT_TRUE(group.getEeOf(1)->model3dName().isEmpty());
    EXPECT_TRUE(log.take().isEmpty());
}

TEST_F(EeGroupTest, QueriesAnswerOutOfRangeSafely)
{
    EeGroup group;
    fill(group, 2, 1);
    EXPECT_FALSE(group.getEeOf(2));
    EXPECT_FALSE(group.getEeOf(QUuid::createUuid()));
    EXPECT_EQ(group.getEeOf(group.getEeOf(1)->guid()), group.getEeOf(1));
    EXPECT_EQ(group.getIndexByName("t1"), 1);
    EXPECT_EQ(group.getIndexByName("T1"), -1);
    EXPECT_TRUE(group.exists("t0"));
    EXPECT_FALSE(group.exists("t2"));
    EXPECT_TRUE(group.getNameByIndex(2).isEmpty());
    // An index outside the list yields the default Pose, whereas tcp() without an argument uses
    // the current tool, here t1 with 0.2.
    EXPECT_EQ(group.tcp(-1), Pose());
    EXPECT_EQ(group.tcp(1), offsetTcp(0.2));
    EXPECT_EQ(group.tcp(), offsetTcp(0.2));
    EXPECT_FALSE(group.isCurrentEeValid());
    group.getEeOf(1)->setColliModelName("c.stl");
    EXPECT_TRUE(group.isCurrentEeValid());

    group.setTransparency(-1, 0.3);
    group.setTransparency(2, 0.3);
    group.setTransparency(0, 0.3);
    EXPECT_EQ(group.getEeOf(0)->transparency(), 0.3);
    EXPECT_EQ(group.getEeOf(1)->transparency(), 1.0);
}

TEST_F(EeGroupTest, ToolInfoTexts)
{
    EeGroup group;
    fill(group, 2, 0);
    EXPECT_EQ(group.translatedToolInfo(QStringLiteral("t1")), QStringLiteral("1-\"t1\""));
    EXPECT_EQ(group.translatedToolInfo(QStringLiteral("x")), QStringLiteral("-1-\"x\""));
    EXPECT_EQ(group.translatedToolInfo(0u), QStringLiteral("0-\"t0\""));
    // The name itself contains %1, which must survive as plain text. Filling in the name first and
    // the number second would put the number into the name.
    EXPECT_EQ(EeGroup::genTranslatedToolInfo(-3, QStringLiteral("%1")), QStringLiteral("-3-\"%1\""));
}

TEST_F(EeGroupTest, UpdateModelBoundingBoxMatchesDisplayModelName)
{
    EeGroup group;
    fill(group, 3, 0);
    group.getEeOf(0)->setModel3dName("m.stl");
    group.getEeOf(1)->setColliModelName("m.stl");
    group.getEeOf(2)->setModel3dName("m.stl");
    // The corners (0,0,0) and (2,4,6) give the lengths 2, 4, 6 and the midpoint 1, 2, 3. Tools 0
    // and 2 display m.stl and are updated; tool 1 uses it only for collision and keeps its box.
    group.updateModelBoundingBox("m.stl", {OVector3d(0, 0, 0), OVector3d(2, 4, 6)});
    for (uint i : {0u, 2u}) {
        EXPECT_EQ(group.getEeOf(i)->bBoxLens(), OVector3d(2, 4, 6));
        EXPECT_EQ(group.getEeOf(i)->bBoxCenter(), OVector3d(1, 2, 3));
    }
    EXPECT_EQ(group.getEeOf(1)->bBoxLens(), OVector3d());
}

TEST_F(EeGroupTest, ToolCategoryIsRegisteredAtLoad)
{
    EXPECT_TRUE(logging::isCategoryRegistered("Tool"));
    EXPECT_STREQ(toolC().categoryName(), "Tool");
    EXPECT_EQ(&toolC(), &toolC());
}

TEST_F(EeGroupTest, DisplayedNameOfOrdinaryTool)
{
    const QSharedPointer<EndEffector> ee = makeTool("vacuum");
    EXPECT_EQ(displayedEeName(ee), QStringLiteral("vacuum"));
    // Once the tool is marked as default, its own name gives way to the common text, which is
    // untranslated here because the test installs no translator.
    ee->setAsDefaultTool();
    EXPECT_EQ(displayedEeName(ee), QStringLiteral("Default tool"));
}

} // namespace
} // namespace orvo
