/*
 * Turns a filled kinematics cache into the numbers a solver works on: a pose as seven feature
 * values, a six-value error against a target pose, and optional Jacobians with one column per
 * joint value. Sizes are checked before anything is written; the shared manipulator then supplies
 * the chain for poses and its own wrappers for derivatives. The cache must have its poses computed
 * first, and its status, which the chain calls update even through a const reference, decides the
 * result at the end. The world variant only fixes the base and inherits the rest.
 */
#include "kinematics/feature_evaluators.h"

#include <stdexcept>

namespace orvo::kinematics {

using internal::MatrixRef;

namespace {

// Passes the pointer through by reference, so it can sit in an initialiser list and throw before a
// null pointer is stored or dereferenced.
const std::shared_ptr<const Manipulator>& checked(const std::shared_ptr<const Manipulator>& manipulator)
{
    if (!manipulator)
        throw std::invalid_argument("feature evaluator: null manipulator");
    return manipulator;
}

// A Jacobian output is either not wanted (null data) or exactly rows x dof.
bool jacobianFits(MatrixRef jacobian, int rows, size_t dof)
{
    return !jacobian.data || (jacobian.rows == rows && jacobian.cols >= 1 && size_t(jacobian.cols) == dof);
}

Eigen::Map<Eigen::MatrixXd> asMatrix(MatrixRef m)
{
    return Eigen::Map<Eigen::MatrixXd>(m.data, m.rows, m.cols);
}

} // namespace

KinematicFeatureEvaluator::KinematicFeatureEvaluator(std::shared_ptr<const Manipulator> manipulator)
    : m_manipulator(checked(manipulator))
{
}

bool KinematicFeatureEvaluator::evaluateError(const KinematicsCache& cache, MatrixRef target, MatrixRef error, MatrixRef jacobian) const
{
    // The target must not share storage with the error: evaluate() fills the error with the raw
    // feature before the target is read.
    if (error.size() != target.size() || !error.data || !target.data)
        return false;
    if (!evaluate(cache, error, jacobian))
        return false;
    for (int32_t i = 0; i < error.size(); ++i)
        error.data[i] -= target.data[i];
    return true;
}

RelativeTransformEvaluator::RelativeTransformEvaluator(std::shared_ptr<const Manipulator> manipulator, BodyOrFrameInChain body,
                                                       BodyOrFrameInChain base)
    : KinematicFeatureEvaluator(std::move(manipulator)), m_body(body), m_base(base)
{
}

bool RelativeTransformEvaluator::evaluate(const KinematicsCache& cache, MatrixRef value, MatrixRef jacobian) const
{
    const Manipulator& m = *manipulator();
    if (value.size() != 7 || !value.data || !jacobianFits(jacobian, 7, m.dof()))
        return false;
    const RigidBodyChain& chain = m.chain();
    const Eigen::Vector4d quaternion = chain.calcRelativeQuaternion(cache, m_body, m_base);
    const Eigen::Vector3d position = chain.calcRelativeTransform(cache, m_base, m_body).translation();
    for (int i = 0; i < 4; ++i)
        value.data[i] = quaternion[i];
    for (int i = 0; i < 3; ++i)
        value.data[4 + i] = position[i];
    if (jacobian.data) {
        auto j = asMatrix(jacobian);
        j.topRows(4) = m.calcRelativeQuaternionJacobian(cache, m_body, m_base);
        j.bottomRows(3) = m.calcTransformPoint3DJacobian(cache, Eigen::Vector3d::Zero(), m_body, m_base);
    }
    // A failed lookup leaves identities behind: never report them as the feature.
    return cache.status == KinematicCalculationStatus::Success;
}

bool RelativeTransformEvaluator::evaluateError(const KinematicsCache& cache, MatrixRef target, MatrixRef error, MatrixRef jacobian) const
{
    const Manipulator& m = *manipulator();
    if (target.size() != 7 || error.size() != 6 || !target.data || !error.data || !jacobianFits(jacobian, 6, m.dof()))
        return false;
    // Eigen's constructor takes w first, matching the feature layout; toRotationMatrix() does not
    // normalise, so the caller passes a unit quaternion.
    const Eigen::Quaterniond targetRotation(target.data[0], target.data[1], target.data[2], target.data[3]);
    const Eigen::Matrix3d rt = targetRotation.toRotationMatrix();
    const Eigen::Vector3d pt(target.data[4], target.data[5], target.data[6]);
    const Isometry current = m.chain().calcRelativeTransform(cache, m_base, m_body);
    // D = current^-1 · target: the target seen from the current body frame.
    const Eigen::Matrix3d d = current.linear().transpose() * rt;
    const Eigen::Vector3d t = current.linear().transpose() * (pt - current.translation());
    // The antisymmetric part of D holds sin(theta)·u. A target turned 0.1 rad about the body's x
    // gives d(2, 1) = 0.0998 and d(1, 2) = -0.0998, hence an error of -0.0998 here.
    error.data[0] = -0.5 * (d(2, 1) - d(1, 2));
    error.data[1] = -0.5 * (d(0, 2) - d(2, 0));
    error.data[2] = -0.5 * (d(1, 0) - d(0, 1));
    for (int i = 0; i < 3; ++i)
        error.data[3 + i] = -t[i];
    // To first order the error is the current pose minus the target, so its Jacobian is the body's twist
    // Jacobian relative to the base, expressed in the body.
    if (jacobian.data)
        asMatrix(jacobian) = m.calcRelativeTwistJacobian(cache, m_base, m_body, m_body);
    return cache.status == KinematicCalculationStatus::Success;
}

namespace {

BodyOrFrameInChain worldOf(const std::shared_ptr<const Manipulator>& manipulator)
{
    // Body 0 is the chain's root, and frame index -1 selects the body itself rather than a frame
    // on it.
    return {checked(manipulator)->chain().bodies().front().index, -1};
}

} // namespace

// The pointer is copied, not moved, into the base: argument evaluation order is unspecified, so a
// move could empty it before worldOf() reads it.
TransformToWorldEvaluator::TransformToWorldEvaluator(std::shared_ptr<const Manipulator> manipulator, BodyOrFrameInChain body)
    : RelativeTransformEvaluator(manipulator, body, worldOf(manipulator))
{
}

} // namespace orvo::kinematics
