/*
 * Sets up a robot model from its coupling kind, axis flips and passive linkage values, and
 * describes how joint values turn into the chain's angles. The constructor parses the flip text,
 * passes the flags to the dynamic limit and derives the linkage joints; setRevoluteJoints() fills
 * the joint list in a separate step. The coupling kind then selects the answers of the predicates,
 * the joint index group and the terms of calcJpsToQ(), so a new kind has to be considered in each
 * of them.
 */
#include <orvo/robot_kinematics.h>

#include <cmath>

#include <orvo/tolerances.h>

#include "core/joint_index_groups.h"
#include "kinematics/jps_to_q.h"

namespace orvo {

namespace {

constexpr double kPi = 3.141592653589793;

// One flag per joint; characters beyond the joint count have no joint to flip and are ignored.
std::vector<uint8_t> parseAxisFlip(const std::string& text, unsigned char dof)
{
    // Joints past the end of a short text keep 0, as do those whose character is not '1'.
    std::vector<uint8_t> flags(dof, 0);
    for (size_t i = 0; i < text.size() && i < flags.size(); ++i)
        flags[i] = text[i] == '1' ? 1 : 0;
    return flags;
}

bool isZero(double value)
{
    return std::abs(value) <= kZeroTolerance;
}

} // namespace

// The dynamic limit is built from m_axisFlip, so the class must declare m_axisFlip before
// m_robotDynamicLimit: members are initialised in declaration order, whatever the order of this
// list.
RobotKinematics::RobotKinematics(const std::string& robotType, CoupledType coupledType, const Jps& masteringJoints,
                                 AlgoType algoType, unsigned char dof, const std::string& axisFlipText,
                                 const RangeF& link3DynamicLimit, const RangeF& link4DynamicLimit,
                                 const std::vector<double>& dhPassive)
    : m_masteringJoints(masteringJoints)
    , m_dof(dof)
    , m_axisFlip(parseAxisFlip(axisFlipText, dof))
    , m_coupledType(coupledType)
    , m_j2PassiveLinkageLinksCount(0)
    , m_j3PassiveLinkageLinksCount(0)
    , m_robotType(robotType)
    , m_robotDynamicLimit(coupledType, link3DynamicLimit, link4DynamicLimit, m_axisFlip, masteringJoints)
    , m_algoType(algoType)
{
    if (dhPassive.empty())
        return;
    // A parameter file may hold fewer values than the linkage reads; the missing ones are 0.
    auto p = [&dhPassive](size_t i) { return i < dhPassive.size() ? dhPassive[i] : 0.0; };
    if (!isZero(p(0)) || !isZero(p(1)))
        m_j3PassiveLinkageLinksCount = 2;
    // Values 4 and 5 only add a third link to an existing pair: {0, 0, 0.2, 0} gives 2, {0, 0,
    // 0.2, 0, 0.1} gives 3, and with values 2 and 3 both zero the count stays 0.
    if (!isZero(p(2)) || !isZero(p(3)))
        m_j2PassiveLinkageLinksCount = isZero(p(4)) && isZero(p(5)) ? 2 : 3;
    if (m_j3PassiveLinkageLinksCount > 0)
        m_j3PassiveLink = RobotJoint(OVector3d(-p(0), 0.0, p(1)), OVector3d(), OVector3d(0.0, axisSign(1), 0.0), -kPi, kPi, 0);
    if (m_j2PassiveLinkageLinksCount > 0) {
        m_j2PassiveLinkA = RobotJoint(OVector3d(-p(2), 0.0, p(3)), OVector3d(0.0, -mastering(1), 0.0),
                                      OVector3d(0.0, axisSign(1), 0.0), -kPi, kPi, 0);
        // Set for a count of 2 as well; its offset is then zero within the tolerance.
        m_j2PassiveLinkB = RobotJoint(OVector3d(p(4), 0.0, p(5)), OVector3d(0.0, -mastering(2), 0.0),
                                      OVector3d(0.0, axisSign(2), 0.0), -kPi, kPi, 0);
    }
}

RobotKinematics::RobotKinematics(const RobotKinematics& other) = default;

// Replaces the whole joint list, which invalidates references into the old one. Both limit vectors
// must hold at least count values, since they are indexed unchecked.
void RobotKinematics::setRevoluteJoints(const JointFrame* frames, size_t count, const std::vector<double>& minLimits,
                                        const std::vector<double>& maxLimits)
{
    m_joints.clear();
    m_joints.reserve(count);
    for (size_t i = 0; i < count; ++i)
        m_joints.emplace_back(frames[i].position, frames[i].rpy, frames[i].axis, minLimits[i], maxLimits[i], 0);
}

RobotKinematics::~RobotKinematics() = default;

bool RobotKinematics::isJ2Coupled() const
{
    return m_coupledType == CoupledType::J3Absolute || m_coupledType == CoupledType::J3J4Absolute ||
           m_coupledType == CoupledType::J3Relative;
}

bool RobotKinematics::isJ3Coupled() const
{
    return m_coupledType == CoupledType::J4Absolute || m_coupledType == CoupledType::J3J4Absolute ||
           m_coupledType == CoupledType::J4Relative;
}

bool RobotKinematics::isJ5Coupled() const
{
    return m_coupledType == CoupledType::J5Absolute || m_coupledType == CoupledType::J5Relative;
}

const std::vector<uint32_t>& RobotKinematics::getDynamicRangeJointIndices() const
{
    switch (m_coupledType) {
    case CoupledType::J3Absolute:
    case CoupledType::J3Relative:
        return joint_index_groups::kJ2J3;
    case CoupledType::J4Absolute:
    case CoupledType::J3J4Absolute:
    case CoupledType::J4Relative:
        return joint_index_groups::kJ2J3J4;
    case CoupledType::J5Absolute:
    case CoupledType::J5Relative:
        return joint_index_groups::kJ2J3J5;
    default:
        return joint_index_groups::kNone;
    }
}

// The chain's coordinates are the model's own angles, so the map is the decoupling of decoupleJps()
// written as terms (for kind 4 through d[3] = q[3] − s2·s3·q[2]).
kinematics::internal::JpsToQ RobotKinematics::calcJpsToQ() const
{
    kinematics::internal::JpsToQ map(m_dof, m_dof);
    map.jpsScale.fill(1.0);
    // A model with fewer joints than a kind's term needs gets no such term.
    auto add = [&map, this](int32_t qIndex, int32_t jpsIndex, double factor) {
        if (qIndex < m_dof && jpsIndex < m_dof)
            map.terms.push_back({qIndex, jpsIndex, factor});
    };
    const double s1 = axisSign(1), s2 = axisSign(2), s3 = axisSign(3), s4 = axisSign(4);
    switch (m_coupledType) {
    case CoupledType::J3Absolute:
        add(2, 1, -s1 * s2);
        break;
    case CoupledType::J4Absolute:
        add(3, 2, -s2 * s3);
        add(3, 1, -s1 * s3);
        break;
    case CoupledType::J5Absolute:
        add(4, 2, -s2 * s4);
        add(4, 1, -s1 * s4);
        break;
    // Joint 3 needs no term for joint 1 here. Putting d[2] = q[2] − s1·s2·q[1] into d[3] = q[3] −
    // s2·s3·d[2] − s1·s3·q[1] cancels q[1], because s2·s2 = 1. With all signs 1, q[1] = 0.5 and
    // q[2] = 0.2, d[2] is -0.3 and d[3] = q[3] + 0.3 − 0.5 = q[3] − 0.2.
    case CoupledType::J3J4Absolute:
        add(2, 1, -s1 * s2);
        add(3, 2, -s2 * s3);
        break;
    // The relative kinds and NoCoupling add no terms, which leaves the unit scales alone.
    default:
        break;
    }
    return map;
}

} // namespace orvo
