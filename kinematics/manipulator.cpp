/*
 * Presents a chain in terms of joint values instead of chain coordinates. convertToQ() maps joint
 * values forward through a scale per joint plus coupling terms, and convertJacobianToJpsSpace()
 * applies the same map to derivatives, so the two must change together. Pose queries convert first
 * and then ask the chain; Jacobian queries ask the chain first and then convert its columns. The
 * constructor checks chain, map and limits against each other once, which lets the conversions
 * rely on the term indices.
 */
#include <orvo/manipulator.h>

#include <stdexcept>
#include <string>

#include <orvo/tolerances.h>

namespace orvo::kinematics {

namespace {

// The map must stay inside the chain's coordinates and the joint values, or convertToQ() and
// convertJacobianToJpsSpace() would index past their vectors.
void checkFit(const RigidBodyChain& chain, const internal::JpsToQ& map, size_t dof)
{
    if (uint64_t(map.qSize) != chain.nq())
        throw std::invalid_argument("Manipulator: the map's coordinate count is not the chain's");
    if (map.jpsSize < 0 || size_t(map.jpsSize) != dof)
        throw std::invalid_argument("Manipulator: the map's joint count is not the soft-limit count");
    // convertToQ() writes joint i to coordinate i, so each joint needs a coordinate of its own.
    if (dof > chain.nq())
        throw std::invalid_argument("Manipulator: more joints than chain coordinates");
    for (const internal::JpsToQ::Term& term : map.terms) {
        if (term.qIndex < 0 || term.qIndex >= map.qSize || term.jpsIndex < 0 || term.jpsIndex >= map.jpsSize)
            throw std::invalid_argument("Manipulator: a coupling term is out of range");
    }
    if (chain.frames().empty())
        throw std::invalid_argument("Manipulator: the chain has no flange frame");
}

} // namespace

Manipulator::Manipulator(const RigidBodyChain& chain, const internal::JpsToQ& jpsToQ, RobotDynamicLimit dynamicLimit,
                         std::vector<RangeF> softLimit)
    : m_chain(chain), m_jpsToQ(jpsToQ), m_dynamicLimit(std::move(dynamicLimit)), m_softLimit(std::move(softLimit)), m_dof(m_softLimit.size())
{
    // The joint vectors and limit vectors hold at most 7 values; counted in size_t so 256 cannot wrap.
    if (m_dof > Jps::kMaxCount)
        throw std::length_error("resize" + std::to_string(m_dof));
    checkFit(m_chain, m_jpsToQ, m_dof);
}

PositionVector Manipulator::convertToQ(const Jps& jps) const
{
    PositionVector q = PositionVector::Zero(Eigen::Index(m_chain.nq()));
    // Joints missing from a short input count as zero, in the direct part and in the coupling
    // terms; extra values are ignored.
    const size_t count = std::min<size_t>(jps.count(), m_dof);
    for (size_t i = 0; i < count; ++i)
        q[Eigen::Index(i)] = m_jpsToQ.jpsScale[i] * jps[i];
    for (const internal::JpsToQ::Term& term : m_jpsToQ.terms) {
        // With a term of qIndex 2, jpsIndex 1 and factor -1, a joint value of 0.5 at index 1
        // lowers q[2] by 0.5.
        if (size_t(term.jpsIndex) < count)
            q[term.qIndex] += term.factor * jps[size_t(term.jpsIndex)];
    }
    return q;
}

// The chain rule through q = S·jps + Σ factor·jps[jpsIndex] e_qIndex: dq/djps = diag(scale) + terms.
SmallJacobian Manipulator::convertJacobianToJpsSpace(const SmallJacobian& jacobian) const
{
    const Eigen::Index dof = Eigen::Index(m_dof);
    SmallJacobian result = SmallJacobian::Zero(jacobian.rows(), dof);
    const Eigen::Index direct = std::min(dof, jacobian.cols());
    for (Eigen::Index j = 0; j < direct; ++j)
        result.col(j) = jacobian.col(j) * m_jpsToQ.jpsScale[size_t(j)];
    for (const internal::JpsToQ::Term& term : m_jpsToQ.terms) {
        // The example term in convertToQ() subtracts column 2 from column 1 here, since moving
        // joint 1 also moves coordinate 2.
        if (term.qIndex < jacobian.cols())
            result.col(term.jpsIndex) += jacobian.col(term.qIndex) * term.factor;
    }
    return result;
}

void Manipulator::initialize(const Jps& jps, KinematicsCache& cache) const
{
    cache.initialize(convertToQ(jps));
}

bool Manipulator::isJpsInSoftLimit(const Jps& jps) const
{
    // More values than joints is a failure, but fewer are accepted and only those given are
    // tested.
    if (jps.count() > m_dof)
        return false;
    for (size_t i = 0; i < jps.count(); ++i) {
        const double value = jps[i];
        // Written as a negated range test so that NaN fails. The widened lower bound is included,
        // the widened upper one is not.
        if (!(m_softLimit[i].lower - kLimitTolerance <= value && value < m_softLimit[i].upper + kLimitTolerance))
            return false;
    }
    return true;
}

bool Manipulator::isJpsInDynamicLimit(const Jps& jps) const
{
    return m_dynamicLimit.isJpsInDynamicLimits(jps);
}

bool Manipulator::isJpsInLimits(const Jps& jps) const
{
    return isJpsInSoftLimit(jps) && isJpsInDynamicLimit(jps);
}

Isometry Manipulator::calcFlangeFk(const Jps& jps) const
{
    // Frame 0 is the flange, present because checkFit() requires a frame. With no status passed, a
    // chain failure shows as an identity pose.
    return m_chain.calcPoseInWorldFrame(convertToQ(jps), m_chain.rigidFrame(0), nullptr);
}

std::vector<Isometry> Manipulator::calcTransformOfLinks(const Jps& jps) const
{
    std::vector<Isometry> links;
    // The length fits by construction, because convertToQ() returns one value per chain
    // coordinate; entry 0 is the root at identity.
    m_chain.calcAllBodyPoseInWorld(convertToQ(jps), links);
    return links;
}

SmallJacobian Manipulator::calcRelativeTwistJacobian(const KinematicsCache& cache, BodyOrFrameInChain a, BodyOrFrameInChain b,
                                                     BodyOrFrameInChain e) const
{
    return convertJacobianToJpsSpace(m_chain.calcRelativeTwistJacobian(cache, a, b, e));
}

SmallJacobian Manipulator::calcRelativeQuaternionJacobian(const KinematicsCache& cache, BodyOrFrameInChain a, BodyOrFrameInChain b) const
{
    return convertJacobianToJpsSpace(m_chain.calcRelativeQuaternionJacobian(cache, a, b));
}

SmallJacobian Manipulator::calcTransformPoint3DJacobian(const KinematicsCache& cache, const Eigen::Vector3d& point,
                                                        BodyOrFrameInChain a, BodyOrFrameInChain b) const
{
    return convertJacobianToJpsSpace(m_chain.calcTransformPoint3DJacobian(cache, point, a, b));
}

} // namespace orvo::kinematics
