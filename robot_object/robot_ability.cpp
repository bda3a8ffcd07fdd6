/*
 * Turns a brand's entry in a JSON resource file into a bit mask of robot abilities and supplies
 * the translated texts for them. A table row's index is the ability's bit number, so one table
 * serves both the reading of the mask and the lookup of names and tool tips. readAbility() has to
 * run before hasAbility() can answer for a robot, while the text lookups depend on their argument
 * alone. Group headings are found by list row, not by bit.
 */
#include <orvo/robot_ability.h>

#include <array>

#include <QJsonDocument>

#include <orvo_app_util/robot_resource_path.h>
#include <orvo_util/file_utils.h>

namespace orvo {

namespace {

// One ability: the JSON member that switches it on, and two source strings that go through tr() at
// lookup. Inserting or moving an entry changes the bit numbers of those after it, and with them
// the meaning of masks used by callers.
struct AbilityEntry
{
    const char* key;
    const char* name;
    const char* toolTip;
};

// Stays below 32 so that 1u << bit fits a 32-bit unsigned int. A table with more entries than this
// does not compile; one with fewer would end in null keys.
constexpr int kAbilityCount = 20;

// In bit order; names and tool tips are translated when they are asked for, never stored translated.
constexpr std::array<AbilityEntry, kAbilityCount> kAbilities{{
    {"auto_reconnect_robot", QT_TRANSLATE_NOOP("RobotAbility", "Auto reconnect"),
     QT_TRANSLATE_NOOP("RobotAbility", "The software will automatically attempt to reconnect to the robot if the "
                                       "communication with the robot is disconnected due to network issues.")},
    {"remote_servo_on", QT_TRANSLATE_NOOP("RobotAbility", "Turn on servo remotely"),
     QT_TRANSLATE_NOOP("RobotAbility",
                       "The software can turn on the robot servo remotely after an emergency stop of the robot.")},
    {"remote_clear_errors", QT_TRANSLATE_NOOP("RobotAbility", "Reset alarm remotely"),
     QT_TRANSLATE_NOOP("RobotAbility", "The software can reset the alarm on the teach pendant remotely.")},
    {"get_robot_status", QT_TRANSLATE_NOOP("RobotAbility", "Get robot status"),
     QT_TRANSLATE_NOOP("RobotAbility", "The software can obtain the system statuses of the robot, including "
                                       "emergency stop, power on, alarm, execution, and auto.")},
    {"transfer_control", QT_TRANSLATE_NOOP("RobotAbility", "Transfer control"),
     QT_TRANSLATE_NOOP("RobotAbility",
                       "The software enables the robot to jump out of the Master-Control program and execute other "
                       "programs. After the execution, the robot can jump back to the Master-Control program.")},
    {"stop_immediately", QT_TRANSLATE_NOOP("RobotAbility", "Stop immediately"),
     QT_TRANSLATE_NOOP("RobotAbility", "Clicking Stop in the software can stop the robot immediately.")},
    {"support_pause", QT_TRANSLATE_NOOP("RobotAbility", "Pause"),
     QT_TRANSLATE_NOOP("RobotAbility", "The software can pause and continue the motion of the robot.")},
    {"support_move_until", QT_TRANSLATE_NOOP("RobotAbility", "Stop the current move"),
     QT_TRANSLATE_NOOP("RobotAbility", "The DI can be used as a logical condition for the software to stop the "
                                       "robot from executing the current move and skip to the subsequent move.")},
    {"move_along_dense_waypoints", QT_TRANSLATE_NOOP("RobotAbility", "Move along dense waypoints"),
     QT_TRANSLATE_NOOP("RobotAbility", "The robot can move along the path containing dense waypoints smoothly.")},
    {"blend_radius_configurable", QT_TRANSLATE_NOOP("RobotAbility", "Configure blend radius"),
     QT_TRANSLATE_NOOP("RobotAbility", "The robot blend radius can be configured in the software.")},
    {"send_move_id", QT_TRANSLATE_NOOP("RobotAbility", "Get move ID from robot"),
     QT_TRANSLATE_NOOP("RobotAbility",
                       "The robot will return a move ID to the software after each movement is completed.")},
    {"get_tcp", QT_TRANSLATE_NOOP("RobotAbility", "Get TCP pose from robot"),
     QT_TRANSLATE_NOOP("RobotAbility", "The \"Update TCP\" button in the Robot functional panel can obtain the "
                                       "current TCP from the robot.")},
    {"get_flange_pose", QT_TRANSLATE_NOOP("RobotAbility", "Get flange pose from robot"),
     QT_TRANSLATE_NOOP("RobotAbility", "The software can obtain the flange pose from the robot.")},
    {"get_tool_configurations", QT_TRANSLATE_NOOP("RobotAbility", "Get tool parameters from robot"),
     QT_TRANSLATE_NOOP("RobotAbility", "The \"Update TCP from robot\" button in the \"Tool Configuration\" window "
                                       "can obtain the configuration parameters of the end tool from the robot.")},
    {"get_tcp_only", QT_TRANSLATE_NOOP("RobotAbility", "Robot only receives TCP pose"),
     QT_TRANSLATE_NOOP("RobotAbility", "The robot can only receive TCP pose.")},
    {"use_tcp_in_linear", QT_TRANSLATE_NOOP("RobotAbility", "Robot uses TCP in linear motion"),
     QT_TRANSLATE_NOOP("RobotAbility", "The robot can only use the TCP pose for linear motion.")},
    {"can_set_tcp", QT_TRANSLATE_NOOP("RobotAbility", "Set tool"),
     QT_TRANSLATE_NOOP("RobotAbility", "The software can be used to set the tool of the robot.")},
    {"can_set_payload", QT_TRANSLATE_NOOP("RobotAbility", "Set payload"),
     QT_TRANSLATE_NOOP("RobotAbility", "The software can be used to set the robot payload parameters.")},
    {"merge_do_into_move", QT_TRANSLATE_NOOP("RobotAbility", "Set DO with move"),
     QT_TRANSLATE_NOOP("RobotAbility", "The software will send the DO together with the move command to the robot.")},
    {"merge_delay_into_do", QT_TRANSLATE_NOOP("RobotAbility", "Set DO with delay"),
     QT_TRANSLATE_NOOP("RobotAbility", "The software supports setting a delay while configuring the DO.")},
}};

// A heading takes up a row of its own, which shifts the abilities after it: rows 1 to 5 belong to
// bits 0 to 4, row 6 is a heading, and rows 7 to 11 belong to bits 5 to 9.
struct Heading
{
    unsigned int row;
    const char* text;
};

// Row numbers of a 25-row list in which each heading stands before its group of abilities.
constexpr std::array<Heading, 5> kHeadings{{
    {0, QT_TRANSLATE_NOOP("RobotAbility", "Communication")},
    {6, QT_TRANSLATE_NOOP("RobotAbility", "Robot Motion")},
    {12, QT_TRANSLATE_NOOP("RobotAbility", "Data Transmission")},
    {19, QT_TRANSLATE_NOOP("RobotAbility", "Robot Settings")},
    {22, QT_TRANSLATE_NOOP("RobotAbility", "DI/DO")},
}};

// Appended to robotResourcePath() as it stands, so that path has to end with a separator.
const QString kAbilitiesFileName = QStringLiteral("robot_master_control_abilities.json");

/// The entry of the lowest of bits 0 to 19 set in @p value, or null.
const AbilityEntry* lowestAbility(unsigned int value)
{
    // The scan starts at bit 0, so the lowest set bit wins: 12 (bits 2 and 3) gives entry 2. Bits
    // from 20 upward are not looked at, so 1u << 20 gives null just as 0 does.
    for (int bit = 0; bit < kAbilityCount; ++bit) {
        if (value & (1u << bit))
            return &kAbilities[bit];
    }
    return nullptr;
}

} // namespace

RobotAbility& RobotAbility::operator=(const RobotAbility&) = default;
RobotAbility& RobotAbility::operator=(RobotAbility&&) = default;

// Replaces the ability bits with those of the brand, which is the upper-cased text before the
// first underscore: "brand_x_1" is looked up as "BRAND". The brand's whole JSON object is returned
// so that a caller can take further keys from it without reading the file again. An unknown brand
// gives an empty object and no abilities.
QJsonObject RobotAbility::readAbility(const QString& robotType)
{
    const QJsonObject root = loadJson(robotResourcePath() + kAbilitiesFileName, false, nullptr).object();
    const QString brand = robotType.section(QLatin1Char('_'), 0, 0).toUpper();
    const QJsonObject entry = root.value(brand).toObject();
    // Cleared first, since the loop only sets bits; abilities from an earlier call would otherwise
    // remain.
    m_bits = 0;
    for (int bit = 0; bit < kAbilityCount; ++bit) {
        // A missing key counts as false, and so does a value that is not a JSON boolean, such as 1
        // or "true".
        if (entry.value(QLatin1String(kAbilities[bit].key)).toBool(false))
            m_bits |= 1u << bit;
    }
    return entry;
}

// True as soon as one bit of the mask is set, not only when all are: with bits 0 and 2 held, a
// mask of bits 1 and 2 gives true. A mask of 0 gives false.
bool RobotAbility::hasAbility(unsigned int mask) const
{
    return (m_bits & mask) != 0;
}

// The flag decides how value is read. With category it is a list row, so 6 gives "Robot Motion";
// without it, it is a mask, so 6 (bits 1 and 2) gives the name of bit 1, "Turn on servo remotely".
QString RobotAbility::desc(unsigned int value, bool category)
{
    if (category) {
        for (const Heading& heading : kHeadings) {
            if (heading.row == value)
                return tr(heading.text);
        }
        // Rows that hold an ability instead of a heading end here with a null string.
        return {};
    }
    const AbilityEntry* entry = lowestAbility(value);
    return entry ? tr(entry->name) : QString();
}

// Takes a mask, never a list row, so headings have no tool tip. A mask without a known bit gives a
// null string.
QString RobotAbility::toolTip(unsigned int value)
{
    const AbilityEntry* entry = lowestAbility(value);
    return entry ? tr(entry->toolTip) : QString();
}

} // namespace orvo
