#include <orvo/robot_kinematics.h>

#include <cmath>

#include <orvo/tolerances.h>

namespace orvo {

// s_i is axisSign(i), m_i is mastering(i); q is the controller's joint vector, d the model's.

double RobotKinematics::decoupledJ3(const Jps& q) const
{
    return q[2] - axisSign(1) * axisSign(2) * q[1];
}

double RobotKinematics::decoupledJ4(const Jps& q) const
{
    return q[3] - axisSign(3) * (axisSign(2) * q[2] + axisSign(1) * q[1]);
}

double RobotKinematics::decoupledJ5(const Jps& q) const
{
    return q[4] - axisSign(4) * (axisSign(2) * q[2] + axisSign(1) * q[1]);
}

Jps RobotKinematics::decoupleJps(const Jps& q) const
{
    Jps d = q;
    switch (m_coupledType) {
    case CoupledType::J3Absolute:
        d[2] = decoupledJ3(q);
        break;
    case CoupledType::J4Absolute:
        d[3] = decoupledJ4(q);
        break;
    case CoupledType::J5Absolute:
        d[4] = decoupledJ5(q);
        break;
    case CoupledType::J3J4Absolute:
        // J4 carries the J2 and J3 angles of the model, J3's already without J2's.
        d[2] = decoupledJ3(q);
        d[3] = q[3] - axisSign(3) * (axisSign(2) * d[2] + axisSign(1) * q[1]);
        break;
    default:
        break;
    }
    return d;
}

double RobotKinematics::coupledJ3(const Jps& d) const
{
    return d[2] + axisSign(1) * axisSign(2) * d[1];
}

double RobotKinematics::coupledJ4(const Jps& d) const
{
    return d[3] + axisSign(3) * (axisSign(1) * d[1] + axisSign(2) * d[2]);
}

double RobotKinematics::dependentJ4(const Jps& q) const
{
    // J4's model angle is minus those of J2 and J3, v = s·d - m on the decoupled values d; its joint
    // value then carries the coupling terms that decoupleJps() removes from J4.
    Jps d = decoupleJps(q);
    const double v4 = -(axisSign(1) * d[1] - mastering(1)) - (axisSign(2) * d[2] - mastering(2));
    d[3] = axisSign(3) * (v4 + mastering(3));
    const bool j4Coupled = m_coupledType == CoupledType::J4Absolute || m_coupledType == CoupledType::J3J4Absolute;
    return j4Coupled ? coupledJ4(d) : d[3];
}

Jps RobotKinematics::flipBetweenNonAndCoupled(const Jps& q, bool flipJ3, bool flipJ4) const
{
    Jps r = q;
    const double c = axisSign(1) * axisSign(2) * q[1];
    // x: the J3 value in the convention that J4's coupling term uses.
    double x = q[2];
    if (flipJ3 && isJ2Coupled()) {
        r[2] = q[2] + c;
    } else if (flipJ3) {
        r[2] = q[2] - c;
        x = r[2];
    } else if (isJ2Coupled()) {
        x = q[2] - c;
    }
    if (flipJ4) {
        const double t = axisSign(3) * (axisSign(2) * x + axisSign(1) * q[1]);
        r[3] = isJ3Coupled() ? q[3] + t : q[3] - t;
    }
    return r;
}

bool RobotKinematics::rectifyToCoupledIfNeeded(Jps& q, const Jps& previous) const
{
    if (m_algoType == AlgoType::PalletizerFiveAxis) {
        const double c = dependentJ4(q);
        if (std::abs(c - q[3]) <= kLimitTolerance)
            return false;
        q[3] = c;
        return true;
    }
    if (previous.empty())
        return false;
    if (previous.isApprox(q, kLimitTolerance))
        return false;
    const Jps& p = previous;
    const double s1 = axisSign(1), s2 = axisSign(2);
    switch (m_coupledType) {
    case CoupledType::J3Relative: {
        const double d = s1 * (p[1] - q[1]);
        if (std::abs(d) <= kZeroTolerance)
            return false;
        q[2] = p[2] + s2 * d;
        return true;
    }
    case CoupledType::J4Relative:
    case CoupledType::J5Relative: {
        const double c = s1 * (p[1] - q[1]) + s2 * (p[2] - q[2]);
        if (std::abs(c) <= kZeroTolerance)
            return false;
        if (m_coupledType == CoupledType::J4Relative)
            q[3] = p[3] + axisSign(3) * c;
        else
            q[4] = p[4] + axisSign(4) * c;
        return true;
    }
    default:
        return false;
    }
}

} // namespace orvo
