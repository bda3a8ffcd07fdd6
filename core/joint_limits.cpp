#include <orvo/robot_kinematics.h>

#include <algorithm>

#include <orvo/tolerances.h>

namespace orvo {

namespace {

// Inclusive at the lower end, exclusive at the upper end; written as the passing condition so that
// a NaN fails.
bool isWithin(double value, const RangeF& range)
{
    return range.lower - kLimitTolerance <= value && value < range.upper + kLimitTolerance;
}

// X ∩ soft, taking soft's end whenever X's is not inside it (also when X's is NaN).
RangeF withinSoftLimit(const RangeF& x, const RangeF& soft)
{
    return {x.lower > soft.lower ? x.lower : soft.lower, soft.upper > x.upper ? x.upper : soft.upper};
}

} // namespace

bool RobotKinematics::isJpsInSoftLimits(const Jps& jps) const
{
    // A value without a joint has no limit to pass.
    if (jps.count() > m_joints.size())
        return false;
    for (size_t i = 0; i < jps.count(); ++i) {
        if (!isWithin(jps[i], m_joints[i].softLimit))
            return false;
    }
    return true;
}

bool RobotKinematics::isJpsInDynamicLimits(const Jps& jps) const
{
    return !isJointsCoupled() || m_robotDynamicLimit.isJpsInDynamicLimits(jps);
}

bool RobotKinematics::isJpsInLimits(const Jps& jps) const
{
    return isJpsInSoftLimits(jps) && isJpsInDynamicLimits(jps);
}

std::pair<Jps, Jps> RobotKinematics::getJointLowerAndUpperSoftLimits() const
{
    std::pair<Jps, Jps> limits;
    for (const RobotJoint& joint : m_joints) {
        limits.first.push_back(joint.softLimit.lower);
        limits.second.push_back(joint.softLimit.upper);
    }
    return limits;
}

// The range of joint p over which joint k, moved along with p (against it when p's axis is
// flipped), stays within its own soft limit.
RangeF RobotKinematics::linkedJointRange(const Jps& jps, size_t joint, size_t linkedJoint) const
{
    if (linkedJoint >= m_joints.size())
        return RangeF::unbounded();
    const double v = jps[joint];
    const double w = jps[linkedJoint];
    const RangeF& soft = m_joints[linkedJoint].softLimit;
    if (joint < m_axisFlip.size() && m_axisFlip[joint])
        return {v - (soft.upper - w), v - (soft.lower - w)};
    return {(soft.lower - w) + v, (soft.upper - w) + v};
}

RangeF RobotKinematics::getSingleDynamicRange(const Jps& jps, unsigned int jointIndex) const
{
    if (jointIndex >= m_joints.size())
        return RangeF::unbounded();
    const RangeF& soft = m_joints[jointIndex].softLimit;
    const size_t p = jointIndex;
    auto coupledRange = [&] { return withinSoftLimit(m_robotDynamicLimit.getSingleDynamicRange(jps, jointIndex), soft); };
    switch (m_coupledType) {
    case CoupledType::J3Relative:
        if (p == 1)
            return withinSoftLimit(linkedJointRange(jps, 1, 2), soft);
        return p == 2 ? coupledRange() : soft;
    case CoupledType::J4Relative:
        if (p == 1 || p == 2)
            return withinSoftLimit(linkedJointRange(jps, p, 3), soft);
        return p == 3 ? coupledRange() : soft;
    case CoupledType::J5Relative:
        if (p == 1 || p == 2)
            return withinSoftLimit(linkedJointRange(jps, p, 4), soft);
        return p == 4 ? coupledRange() : soft;
    default:
        return coupledRange();
    }
}

std::vector<RangeF> RobotKinematics::getDynamicRanges(const Jps& jps) const
{
    size_t linked = 0;
    switch (m_coupledType) {
    case CoupledType::J3Relative: linked = 2; break;
    case CoupledType::J4Relative: linked = 3; break;
    case CoupledType::J5Relative: linked = 4; break;
    default: return m_robotDynamicLimit.getDynamicRanges(jps);
    }
    // The relative kinds: J2 (and J3, unless J3 is the linked joint itself) follow the linked joint.
    std::vector<RangeF> ranges(jps.count(), RangeF::unbounded());
    for (size_t p = 1; p <= 2 && p < linked && p < ranges.size(); ++p)
        ranges[p] = linkedJointRange(jps, p, linked);
    if (linked < ranges.size())
        ranges[linked] = getSingleDynamicRange(jps, static_cast<unsigned int>(linked));
    return ranges;
}

std::pair<Jps, Jps> RobotKinematics::getJointLowerAndUpperLimits(const Jps& jps) const
{
    std::pair<Jps, Jps> limits{Jps(m_dof), Jps(m_dof)};
    const std::vector<RangeF> ranges = getDynamicRanges(jps);
    const size_t n = std::min<size_t>({m_joints.size(), m_dof, ranges.size()});
    for (size_t i = 0; i < m_joints.size() && i < m_dof; ++i) {
        const RangeF& soft = m_joints[i].softLimit;
        if (i >= n) {
            limits.first[i] = soft.lower;
            limits.second[i] = soft.upper;
            continue;
        }
        limits.first[i] = ranges[i].lower < soft.lower ? soft.lower : ranges[i].lower;
        limits.second[i] = soft.upper < ranges[i].upper ? soft.upper : ranges[i].upper;
    }
    return limits;
}

} // namespace orvo
