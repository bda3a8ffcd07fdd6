/*
 * Converts a joint vector between radians or metres and degrees or millimetres; the two named
 * functions only fix the direction of the one shared loop.
 */
#include <orvo/joint_units.h>

#include <QDebug>

#include <orvo/robot_kinematics.h>

#include "convert_units.h"

namespace orvo {

Jps convertUnits(const Jps& jps, const RobotKinematics* model, bool toRadOrM)
{
    // Joint kinds are looked up by index, so the counts must match. Otherwise the values come back
    // unconverted, and only the log tells.
    if (!model || jps.count() != model->joints().size()) {
        qDebug().noquote() << "convertUnits"
                           << "No valid robot kinematics for converting units of JPs. Return the input JPs.";
        return jps;
    }
    Jps result(jps.count());
    for (uint8_t i = 0; i < jps.count(); ++i) {
        const bool prismatic = model->joints()[i].kind == 1;
        if (toRadOrM)
            result[i] = prismatic ? mmToM(jps[i]) : degToRad(jps[i]);
        else
            result[i] = prismatic ? mToMm(jps[i]) : radToDeg(jps[i]);
    }
    return result;
}

Jps toDegreeOrMm(const Jps& jps, const RobotKinematics* model)
{
    return convertUnits(jps, model, false);
}

Jps toRadOrM(const Jps& jps, const RobotKinematics* model)
{
    return convertUnits(jps, model, true);
}

} // namespace orvo
