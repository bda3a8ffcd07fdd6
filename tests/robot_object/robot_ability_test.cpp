/*
 * Checks RobotAbility, which turns a brand's entry in a JSON file into bits and describes those
 * bits as text. Most reading tests write that file into a temporary library and then call
 * readAbility(), which derives the brand from the robot type, returns its entry and replaces the
 * bits that hasAbility() tests. desc() and toolTip() work on the number passed to them and need no
 * file. The last test sets up no library of its own.
 */
#include <orvo/robot_ability.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "support/context_translator.h"
#include "support/qt_printers.h"
#include "support/temporary_robot_library.h"

namespace orvo {
namespace {

const QString kAbilitiesFile = QStringLiteral("robot_master_control_abilities.json");

QByteArray json(const QJsonObject& root)
{
    return QJsonDocument(root).toJson();
}

QByteArray json(const char* text)
{
    return QByteArray(text);
}

TEST(RobotAbility, DescNamesLowestAbilityBit)
{
    // The lowest set bit picks the name: 0x60 is 0x20 plus 0x40 and gives the text of 0x20. Names
    // end at 0x80000, so a value with higher bits alone gives an empty text, as does 0.
    const struct
    {
        unsigned int value;
        const char* name;
    } cases[] = {
        {0x1, "Auto reconnect"},      {0x60, "Stop immediately"},   {0x800, "Get TCP pose from robot"},
        {0xC000, "Robot only receives TCP pose"}, {0x80000, "Set DO with delay"},
        {0xFFF00000, ""},             {0x100000, ""},               {0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(RobotAbility::desc(c.value, false), QString::fromUtf8(c.name));
    }
}

TEST(RobotAbility, DescWithCategoryGivesHeadingOfRow)
{
    // With true the number is a row and not a mask. The heading belongs to the row that opens a
    // category, such as 0 or 6, while rows such as 1 and 25 give an empty text.
    const struct
    {
        unsigned int row;
        const char* heading;
    } cases[] = {
        {0, "Communication"}, {6, "Robot Motion"}, {12, "Data Transmission"}, {19, "Robot Settings"},
        {22, "DI/DO"},        {1, ""},             {5, ""},                   {25, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(RobotAbility::desc(c.row, true), QString::fromUtf8(c.heading));
    }
}

TEST(RobotAbility, ToolTipOfLowestAbilityBit)
{
    EXPECT_EQ(RobotAbility::toolTip(0), QString());
    EXPECT_EQ(RobotAbility::toolTip(0x100000), QString());
    // 0x2800 is 0x2000 plus 0x800, so the expected text is that of 0x800.
    EXPECT_EQ(RobotAbility::toolTip(0x2800),
              QStringLiteral("The \"Update TCP\" button in the Robot functional panel can obtain the current TCP "
                             "from the robot."));
    EXPECT_EQ(RobotAbility::toolTip(0x40000),
              QStringLiteral("The software will send the DO together with the move command to the robot."));
}

TEST(RobotAbility, TextsAreTranslatedInTheirContext)
{
    test::ContextTranslator translator;
    // The context has no namespace prefix. Translations must be filed under exactly this context
    // or they are not found.
    EXPECT_EQ(RobotAbility::desc(0x20, false), QStringLiteral("RobotAbility|Stop immediately"));
    EXPECT_EQ(RobotAbility::desc(22, true), QStringLiteral("RobotAbility|DI/DO"));
    EXPECT_EQ(RobotAbility::toolTip(0x10000),
              QStringLiteral("RobotAbility|The software can be used to set the tool of the robot."));
}

TEST(RobotAbility, ReadAbilitySetsOnlyBooleanTrueKeysOfTheBrand)
{
    test::TemporaryRobotLibrary library(false);
    // Only a JSON true sets a bit; the number 1, the string "true" and the array do not. The entry
    // is still returned whole.
    const QJsonObject brand{{"get_tcp", true}, {"support_pause", false}, {"can_set_tcp", 1},
                            {"remote_servo_on", "true"}, {"default_digital_in_range", QJsonArray{0, 15}}};
    library.writeFile(kAbilitiesFile, json(QJsonObject{{"ACME", brand}, {"OTHER", QJsonObject{{"get_tcp", false}}}}));

    RobotAbility ability;
    EXPECT_EQ(ability.readAbility(QStringLiteral("acme_r10_1400")), brand);
    EXPECT_TRUE(ability.hasAbility(0x800));
    // The mask is 0xFFFFF7FF, every bit but 0x800, so this shows that no other bit is set.
    EXPECT_FALSE(ability.hasAbility(0xFFFFFFFF & ~0x800u));

    // Reading another brand replaces the bits.
    EXPECT_EQ(ability.readAbility(QStringLiteral("OTHER_X")), (QJsonObject{{"get_tcp", false}}));
    EXPECT_FALSE(ability.hasAbility(0xFFFFFFFF));
}

TEST(RobotAbility, HasAbilityTestsAnyBitOfTheMask)
{
    test::TemporaryRobotLibrary library(false);
    library.writeFile(kAbilitiesFile, json(QJsonObject{{"ACME", QJsonObject{{"remote_servo_on", true}}}}));
    RobotAbility ability;
    ability.readAbility(QStringLiteral("ACME_R1"));
    // remote_servo_on sets 0x2. The mask 0x3 matches because one shared bit is enough, so a caller
    // who needs both bits has to ask for each. An empty mask shares no bit and does not match.
    EXPECT_TRUE(ability.hasAbility(0x3));
    EXPECT_TRUE(ability.hasAbility(0x2));
    EXPECT_FALSE(ability.hasAbility(0x1));
    EXPECT_FALSE(ability.hasAbility(0));

    RobotAbility copy;
    copy = ability;
    EXPECT_TRUE(copy.hasAbility(0x2));
}

TEST(RobotAbility, BrandIsTypeBeforeFirstUnderscoreInUpperCase)
{
    test::TemporaryRobotLibrary library(false);
    library.writeFile(kAbilitiesFile, json(QJsonObject{{"ACME", QJsonObject{{"send_move_id", true}}},
                                                          {"SOLO", QJsonObject{{"pause", true}, {"support_pause", true}}}}));
    // acme_r10 is cut to ACME, and solo, which has no underscore, is used whole. acmex_r1 gives
    // ACMEX, so a common beginning is not a match, and _acme gives an empty brand.
    const struct
    {
        const char* type;
        unsigned int bits;
    } cases[] = {{"acme_r10", 0x400}, {"Acme_r10_x", 0x400}, {"solo", 0x40}, {"acmex_r1", 0}, {"_acme", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        RobotAbility ability;
        ability.readAbility(QString::fromUtf8(c.type));
        EXPECT_EQ(ability.hasAbility(0xFFFFF), c.bits != 0);
        if (c.bits) {
            EXPECT_TRUE(ability.hasAbility(c.bits));
        }
    }
}

TEST(RobotAbility, MissingFileBrandOrEntryGivesNoAbilities)
{
    test::TemporaryRobotLibrary library(false);
    RobotAbility ability;
    EXPECT_TRUE(ability.readAbility(QStringLiteral("ACME_R1")).isEmpty());
    EXPECT_FALSE(ability.hasAbility(0xFFFFFFFF));

    // The brand exists but its value is not an object, so it gives the same empty result as the
    // unknown brand NONE.
    library.writeFile(kAbilitiesFile, json(QJsonObject{{"ACME", true}}));
    EXPECT_TRUE(ability.readAbility(QStringLiteral("ACME_R1")).isEmpty());
    EXPECT_TRUE(ability.readAbility(QStringLiteral("NONE_R1")).isEmpty());

    library.writeFile(kAbilitiesFile, json("{ not json"));
    EXPECT_TRUE(ability.readAbility(QStringLiteral("ACME_R1")).isEmpty());
    EXPECT_FALSE(ability.hasAbility(0xFFFFFFFF));
}

TEST(RobotAbility, SampleLibraryHasEntryPerBrand)
{
    // Each brand is probed with a bit it has and a bit it lacks, so neither a full nor an empty
    // set of bits would pass.
    const struct
    {
        const char* type;
        unsigned int has;
        unsigned int lacks;
    } cases[] = {{"abb_irb120", 0x20000, 0x10}, {"fanuc_lrmate200id", 0x10, 0x2}, {"kuka_kr6r900sixx", 0x80000, 0x20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        RobotAbility ability;
        const QJsonObject brand = ability.readAbility(QString::fromUtf8(c.type));
        EXPECT_TRUE(brand.value("default_digital_in_range").isArray());
        EXPECT_TRUE(ability.hasAbility(c.has));
        EXPECT_FALSE(ability.hasAbility(c.lacks));
    }
}

} // namespace
} // namespace orvo
