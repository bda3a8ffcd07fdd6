/*
 * Iteratively corrects a joint vector until a kinematic feature's error is within tolerance,
 * either by damped least squares or by an augmented Lagrangian that also respects soft limits and
 * stays near the seed. Both solvers call begin() once to validate the seed and size the buffers,
 * then alternate update(), which runs the kinematics and evaluates error and Jacobian, with a
 * Cholesky solve whose result is added to the joints. Cache, error, Jacobian and work matrices are
 * members reused between calls, so one projector object must not run two projections at the same
 * time.
 */
#include "kinematics/constraint_projectors.h"

#include <algorithm>
#include <cmath>

#include <Eigen/Cholesky>

namespace orvo::kinematics {

using internal::SmallMatrix;

namespace {

KinematicsCache cacheOf(const std::shared_ptr<KinematicFeatureEvaluator>& evaluator)
{
    // Without a manipulator the cache stays default-constructed; begin() rejects that case before
    // the cache is used.
    return evaluator && evaluator->manipulator() ? evaluator->manipulator()->chain().makeKinematicsCache() : KinematicsCache();
}

int dofOf(const std::shared_ptr<KinematicFeatureEvaluator>& evaluator)
{
    return evaluator && evaluator->manipulator() ? int(evaluator->manipulator()->dof()) : 0;
}

} // namespace

Isometry rotateByRotationVector(const Isometry& x, const Eigen::Vector3d& v)
{
    const double angle = v.norm();
    if (angle <= 1e-10)
        return x;
    const Eigen::Vector3d axis = v.squaredNorm() > 0.0 ? Eigen::Vector3d(v / angle) : v;
    Isometry turn = Isometry::Identity();
    turn.linear() = Eigen::AngleAxisd(angle, axis).toRotationMatrix();
    // Multiplying from the left turns the position about the origin along with the orientation: v
    // = (0, 0, pi/2) takes a position (1, 0, 0) to (0, 1, 0).
    return turn * x;
}

// The target size is read through m_evaluator because the parameter has already been moved from;
// this relies on m_evaluator being declared before m_target.
KinematicConstraintProjector::KinematicConstraintProjector(std::shared_ptr<KinematicFeatureEvaluator> evaluator)
    : m_evaluator(std::move(evaluator)), m_target(m_evaluator ? m_evaluator->featureDimension() : 0)
{
}

KinematicConstraintProjector::KinematicConstraintProjector(std::shared_ptr<KinematicFeatureEvaluator> evaluator, int rows, int cols,
                                                           const double* values)
    : m_evaluator(std::move(evaluator)), m_target(rows * cols)
{
    // The caller must supply rows * cols readable values; they are kept in the order given.
    std::copy(values, values + rows * cols, m_target.data());
}

bool KinematicConstraintProjector::project(const Jps&, Jps&)
{
    return false;
}

bool KinematicConstraintProjector::begin(const Jps& seed, Jps& jps, SmallMatrix<6>& error, SmallMatrix<18>& jacobian) const
{
    if (!m_evaluator || !m_evaluator->manipulator())
        return false;
    const size_t dof = m_evaluator->manipulator()->dof();
    // Every step adds dof values to jps: a seed of another length would be read or written past its count.
    if (seed.count() != dof)
        return false;
    const int m = m_evaluator->errorDimension();
    error.resize(m, 1);
    // A 6 x 7 Jacobian has 42 values, more than the 18 held inline, so it goes to the heap; later
    // calls of the same size reuse that capacity.
    jacobian.resize(m, int(dof));
    jps = seed;
    return true;
}

bool KinematicConstraintProjector::update(const Jps& jps, KinematicsCache& cache, SmallMatrix<6>& error, SmallMatrix<18>& jacobian)
{
    // Dereferenced unchecked: begin() must have succeeded first, which also gives the buffers
    // their shape.
    const Manipulator& manipulator = *m_evaluator->manipulator();
    cache.initialize(manipulator.convertToQ(jps));
    manipulator.chain().doKinematics(cache, false);
    return m_evaluator->evaluateError(cache, m_target.ref(), error.ref(), jacobian.ref());
}

ConstraintSquaredPenaltyProjector::ConstraintSquaredPenaltyProjector(std::shared_ptr<KinematicFeatureEvaluator> evaluator)
    : KinematicConstraintProjector(std::move(evaluator)), m_cache(cacheOf(m_evaluator))
{
}

bool ConstraintSquaredPenaltyProjector::project(const Jps& seed, Jps& jps)
{
    if (!begin(seed, jps, m_error, m_jacobian))
        return false;
    if (m_maxIterations <= 0)
        return false;
    const Eigen::Index n = m_jacobian.cols;
    for (int k = 0;; ++k) {
        if (!update(jps, m_cache, m_error, m_jacobian))
            return false;
        const auto e = m_error.matrix();
        const auto j = m_jacobian.matrix();
        // Tested before stepping, so a seed already within tolerance is returned unchanged.
        if (m_tolerance * m_tolerance >= e.squaredNorm())
            return true;
        // Coefficient-wise products: no temporaries on the heap for these small sizes.
        m_normalMatrix = j.transpose().lazyProduct(j);
        m_rhs = -(j.transpose().lazyProduct(e));
        // With fewer error values than joints J^T J is singular, for example rank 6 at most for 7
        // joints; the damping makes it positive definite, as the Cholesky solve requires.
        m_normalMatrix.diagonal().array() += m_damping;
        m_step = m_normalMatrix.llt().solve(m_rhs);
        for (Eigen::Index i = 0; i < n && size_t(i) < jps.count(); ++i)
            jps[size_t(i)] += m_step[i];
        // The error after the last permitted step is not evaluated, so that step cannot turn the
        // result into a success.
        if (k + 1 >= m_maxIterations)
            return false;
    }
}

EqualityConstraintAugmentedLagrangianProjector::EqualityConstraintAugmentedLagrangianProjector(
    std::shared_ptr<KinematicFeatureEvaluator> evaluator)
    : KinematicConstraintProjector(std::move(evaluator)), m_cache(cacheOf(m_evaluator))
{
    const int n = dofOf(m_evaluator);
    // JointVector has room for 7 values, so the manipulator may have at most 7 joints.
    m_lowerLimits.resize(n);
    m_upperLimits.resize(n);
    for (int i = 0; i < n; ++i) {
        // Limits are copied once here; a later change of the manipulator's soft limits does not
        // reach this projector.
        const RangeF& limit = m_evaluator->manipulator()->softLimit()[size_t(i)];
        m_lowerLimits[i] = limit.lower;
        m_upperLimits[i] = limit.upper;
    }
}

// Gauss-Newton on the augmented Lagrangian 0.5|x - x0|^2 + lambda^T e(x) + (mu/2)|e(x)|^2
// + nu_u^T (x - u) + nu_l^T (l - x) + (mu/2)·(squared overshoot of every violated bound); -g is its
// gradient and H its Gauss-Newton Hessian (Nocedal and Wright, Numerical Optimization, 2006, 17.3-17.4).
bool EqualityConstraintAugmentedLagrangianProjector::project(const Jps& seed, Jps& x)
{
    if (!begin(seed, x, m_error, m_jacobian))
        return false;
    const AugmentedLagrangianSettings& s = m_settings;
    const int m = m_error.rows;
    const Eigen::Index n = m_jacobian.cols;
    m_multipliers.resize(m, 1);
    // resize() keeps values left by the previous call, so the multipliers are overwritten
    // explicitly.
    std::fill(m_multipliers.data(), m_multipliers.data() + m, s.initialMultiplier);
    m_lowerBoundMultipliers.setConstant(n, s.initialMultiplier);
    m_upperBoundMultipliers.setConstant(n, s.initialMultiplier);
    double mu = s.initialPenalty;
    double omega = s.initialOptimalityTolerance;
    double eta = s.initialConstraintTolerance;
    if (s.maxOuterIterations <= 0)
        return false;
    // A view onto m_multipliers, taken after the resize because that may move the storage; updates
    // through it change the member.
    auto lambda = m_multipliers.matrix();
    for (int outer = 0;;) {
        double errorNorm2 = 0.0;
        for (int inner = 0; inner < s.maxInnerIterations;) {
            if (!update(x, m_cache, m_error, m_jacobian))
                return false;
            const auto e = m_error.matrix();
            const auto j = m_jacobian.matrix();
            m_hessian = mu * j.transpose().lazyProduct(j);
            m_gradient = -mu * j.transpose().lazyProduct(e);
            bool feasible = true;
            for (Eigen::Index i = 0; i < n; ++i) {
                const double xi = x[size_t(i)];
                // Only a violated bound adds a penalty: with upper limit 2.0, xi = 2.03 and mu =
                // 10, the diagonal grows by 10, the gradient entry drops by 0.3 and the iterate
                // counts as infeasible.
                if (xi > m_upperLimits[i]) {
                    m_hessian(i, i) += mu;
                    m_gradient[i] -= mu * (xi - m_upperLimits[i]);
                    feasible = feasible && xi - m_upperLimits[i] < s.constraintTolerance;
                } else if (xi < m_lowerLimits[i]) {
                    m_hessian(i, i) += mu;
                    m_gradient[i] -= mu * (xi - m_lowerLimits[i]);
                    feasible = feasible && m_lowerLimits[i] - xi < s.constraintTolerance;
                }
            }
            // The pull toward the seed adds 1 to the diagonal, keeping H positive definite even
            // where J loses rank. The seed is read again at each step, so x must be a different
            // object.
            for (Eigen::Index i = 0; i < n; ++i) {
                m_hessian(i, i) += 1.0;
                m_gradient[i] -= x[size_t(i)] - seed[size_t(i)];
            }
            m_gradient -= j.transpose().lazyProduct(lambda);
            m_gradient -= m_upperBoundMultipliers - m_lowerBoundMultipliers;
            m_step = m_hessian.llt().solve(m_gradient);
            for (Eigen::Index i = 0; i < n && size_t(i) < x.count(); ++i)
                x[size_t(i)] += m_step[i];
            // The error, like the gradient and feasible, belongs to the iterate before the step
            // just added.
            errorNorm2 = e.squaredNorm();
            const double gradientNorm2 = m_gradient.squaredNorm();
            const double stepNorm2 = m_step.squaredNorm();
            if (errorNorm2 <= s.constraintTolerance * s.constraintTolerance && stepNorm2 <= s.stepTolerance * s.stepTolerance && feasible)
                return true;
            if (gradientNorm2 <= omega * omega)
                break;
            ++inner;
        }
        // A small enough error updates the multipliers and tightens both tolerances at the same
        // mu: from the defaults, eta goes from 1.25 to about 0.157 and omega from 0.1 to 0.01.
        // Otherwise the multipliers stay and mu rises to 1000, which resets omega to 0.001 and eta
        // to about 0.5.
        if (errorNorm2 <= eta * eta) {
            lambda += mu * m_error.matrix();
            for (Eigen::Index i = 0; i < n; ++i) {
                const double xi = x[size_t(i)];
                // Clamping at zero lets a bound push only inward: a multiplier of 0.4 with xi 0.1
                // below the upper limit and mu = 10 would become -0.6, so it is set to 0.
                m_upperBoundMultipliers[i] = std::max(0.0, m_upperBoundMultipliers[i] + mu * (xi - m_upperLimits[i]));
                m_lowerBoundMultipliers[i] = std::max(0.0, m_lowerBoundMultipliers[i] + mu * (m_lowerLimits[i] - xi));
            }
            eta = eta / std::pow(mu, 0.9);
            omega = omega / mu;
        } else {
            mu = 100.0 * mu;
            omega = 1.0 / mu;
            eta = 1.0 / std::pow(mu, 0.1);
        }
        if (++outer >= s.maxOuterIterations)
            return false;
    }
}

} // namespace orvo::kinematics
