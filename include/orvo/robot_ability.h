#pragma once

#include <QCoreApplication>
#include <QJsonObject>
#include <QString>

#include <orvo/orvo_export.h>

namespace orvo {

/// The optional controller features ("abilities") of one robot, as a bit set: bit 0 (0x1)
/// "auto_reconnect_robot" up to bit 19 (0x80000) "merge_delay_into_do".
class ORVO_EXPORT RobotAbility
{
    Q_DECLARE_TR_FUNCTIONS(RobotAbility)
public:
    /// No abilities.
    RobotAbility() = default;
    RobotAbility(const RobotAbility&) = default;
    RobotAbility(RobotAbility&&) = default;
    RobotAbility& operator=(const RobotAbility&);
    RobotAbility& operator=(RobotAbility&&);

    /// Sets the bits from the brand entry of "robot_master_control_abilities.json" in the robot library
    /// root. The brand is the part of @p robotType before the first '_' (the whole type without one), in
    /// upper case; a key counts only when its value is the boolean true. Returns the brand entry, empty
    /// (and no abilities) when the file, the brand or the entry's object is missing.
    QJsonObject readAbility(const QString& robotType);

    /// True when at least one bit of @p mask is set.
    bool hasAbility(unsigned int mask) const;

    /// With @p category: the translated heading of the row @p value (0, 6, 12, 19 or 22 of the 25-row
    /// ability list), else empty. Without: the translated name of the lowest ability bit set in
    /// @p value, empty when none of bits 0 to 19 is set.
    static QString desc(unsigned int value, bool category);
    /// The translated tool tip of the lowest ability bit set in @p value, empty when none of bits 0 to
    /// 19 is set.
    static QString toolTip(unsigned int value);

private:
    /// The ability bits.
    unsigned int m_bits = 0;
};

} // namespace orvo
