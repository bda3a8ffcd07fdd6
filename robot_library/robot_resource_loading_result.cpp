/*
 * Turns the outcome of loading a robot's files, a kind plus a robot type, into text for the user.
 * toErrorDesc pairs the short title with the longer advice, and both texts first screen the kind
 * for being in the enum's range and then switch on it. File names in the texts come from the same
 * helpers that build the paths to load, so a message names the file that was looked for. Success
 * yields empty text in both.
 */
#include <orvo/robot_resource_loading_result.h>

#include <QCoreApplication>

#include "join_sentences.h"
#include "robot_resource_files.h"

namespace orvo {

namespace {

// The range ends at ProfileParseFailed, so an enumerator with a higher value is reported as not
// implemented until this bound moves. As an example, -1 becomes 4294967295 in the comparison and
// fails it.
bool isKnownKind(RobotResourceLoadingResult::Type type)
{
    // Compared as unsigned so that negative values count as unknown too.
    return static_cast<uint32_t>(type) <= static_cast<uint32_t>(RobotResourceLoadingResult::Type::ProfileParseFailed);
}

// Cast to signed, so a kind of -1 is printed as -1 and not as the 4294967295 that the range check
// sees.
QString numericValue(RobotResourceLoadingResult::Type type)
{
    return QString::number(static_cast<int32_t>(type));
}

} // namespace

bool RobotResourceLoadingResult::isFailure() const
{
    return type != Type::Success;
}

QString RobotResourceLoadingResult::toTitle() const
{
    // Must come before the switch: that has no default, so an out-of-range value would drop
    // through to the empty return and look like Success.
    if (!isKnownKind(type))
        return QStringLiteral("Value %1 of Enum RobotResourceLoadingResult::Type Is Not Implemented")
            .arg(numericValue(type));
    switch (type) {
    case Type::Success:
        return {};
    case Type::RobotNotFound:
        return QCoreApplication::translate("orvo::robot", "Robot %1 not found").arg(robotType);
    case Type::AlgoFileNotFound:
        return QCoreApplication::translate("orvo::robot", "File %1 not found").arg(algoJsonFileName(robotType));
    case Type::ModelFileNotFound:
        return QCoreApplication::translate("orvo::robot", "Model file of robot %1 not found").arg(robotType);
    case Type::AlgoFileParseFailed:
        return QCoreApplication::translate("orvo::robot", "File %1 parsing failed").arg(algoJsonFileName(robotType));
    case Type::ModelFileParseFailed:
        return QCoreApplication::translate("orvo::robot", "Model file of robot %1 parsing failed").arg(robotType);
    case Type::ProfileParseFailed:
        return QCoreApplication::translate("orvo::robot", "File %1 parsing failed").arg(profileJsonFileName(robotType));
    }
    return {};
}

QString RobotResourceLoadingResult::toSolution() const
{
    if (!isKnownKind(type))
        return QStringLiteral("Value %1 of enum RobotResourceLoadingResult::Type is not implemented. "
                              "Please contact the technical support team for assistance.")
            .arg(numericValue(type));
    if (type == Type::Success)
        return {};

    const QString contact = QCoreApplication::translate("orvo::robot", "Please contact the technical support team to obtain the corresponding robot "
                               "installation package file, or select another robot.");
    const QString reinstall = QCoreApplication::translate("orvo::robot", "Please try to reinstall the corresponding robot's package, or select another robot.");
    QString first;
    // Contacting support is the advice unless a case replaces it. The kinds for something not
    // found keep it, while the three parse failures, where a file is there but cannot be read,
    // advise reinstalling instead.
    QString second = contact;
    switch (type) {
    case Type::Success:
        break;
    case Type::RobotNotFound:
        first = QCoreApplication::translate("orvo::robot", "The software was unable to find robot %1 in the robot library.").arg(robotType);
        break;
    case Type::AlgoFileNotFound:
        first = QCoreApplication::translate("orvo::robot", "Failed to find file %1.").arg(algoJsonFileName(robotType));
        break;
    case Type::ModelFileNotFound:
        first = QCoreApplication::translate("orvo::robot", "Failed to find model file of robot %1.").arg(robotType);
        break;
    case Type::AlgoFileParseFailed:
        first = QCoreApplication::translate("orvo::robot", "Failed to parse file %1.").arg(algoJsonFileName(robotType));
        second = reinstall;
        break;
    case Type::ModelFileParseFailed:
        first = QCoreApplication::translate("orvo::robot", "Failed to parse model file of robot %1.").arg(robotType);
        second = reinstall;
        break;
    case Type::ProfileParseFailed:
        first = QCoreApplication::translate("orvo::robot", "Failed to parse file %1.").arg(profileJsonFileName(robotType));
        second = reinstall;
        break;
    }
    return joinSentences({first, second});
}

// Built from the two texts alone, so Success gives a description made of two empty strings.
ErrorDesc RobotResourceLoadingResult::toErrorDesc() const
{
    return ErrorDesc(toTitle(), toSolution());
}

} // namespace orvo
