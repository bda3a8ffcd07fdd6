#pragma once

#include <cstdint>
#include <memory>

#include <Eigen/Core>
#include <boost/container/small_vector.hpp>

#include <orvo/jps.h>
#include <orvo/kinematics_cache.h>

#include "kinematics/feature_evaluators.h"

namespace orvo::kinematics {

namespace internal {

/// A column-major matrix of doubles whose values stay inside the object while there are at most N.
template <int N>
class SmallMatrix
{
public:
    /// 0 x 1, no values.
    SmallMatrix() = default;
    /// n x 1 zeros.
    explicit SmallMatrix(int n) : rows(n), cols(1), m_values(size_t(n), 0.0) {}

    /// Sets the shape; leading values stay, added values are 0.
    void resize(int r, int c)
    {
        rows = r;
        cols = c;
        m_values.resize(size_t(r) * size_t(c), 0.0);
    }
    /// Every value 0.
    void setZero() { m_values.assign(size_t(rows) * size_t(cols), 0.0); }
    /// Copies the values of @p other when it holds as many; false and nothing changed otherwise.
    template <int M>
    bool copyFrom(const SmallMatrix<M>& other)
    {
        if (other.size() != size())
            return false;
        std::copy(other.data(), other.data() + other.size(), m_values.begin());
        return true;
    }
    int size() const { return int(m_values.size()); }
    double* data() { return m_values.data(); }
    const double* data() const { return m_values.data(); }
    double& operator[](int i) { return m_values[size_t(i)]; }
    double operator[](int i) const { return m_values[size_t(i)]; }
    /// A view of the current storage.
    MatrixRef ref() { return MatrixRef{rows, cols, m_values.data()}; }
    Eigen::Map<Eigen::MatrixXd> matrix() { return Eigen::Map<Eigen::MatrixXd>(m_values.data(), rows, cols); }
    Eigen::Map<const Eigen::MatrixXd> matrix() const { return Eigen::Map<const Eigen::MatrixXd>(m_values.data(), rows, cols); }

    int32_t rows = 0; ///< row count
    int32_t cols = 1; ///< column count

private:
    boost::container::small_vector<double, N> m_values; ///< rows x cols values, column-major
};

/// Work matrices of the projectors: at most 9 x 9 and 7 values, held inline.
using NormalMatrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::ColMajor, 9, 9>;
using JointVector = Eigen::Matrix<double, Eigen::Dynamic, 1, Eigen::ColMajor, 7, 1>;

} // namespace internal

/// Tuning of the augmented-Lagrangian projector; every projector runs with these defaults.
struct AugmentedLagrangianSettings
{
    double constraintTolerance = 1e-4;      ///< final bound on the error norm; also the allowed limit overshoot
    double stepTolerance = 1e-3;            ///< final bound on the step norm
    int32_t maxOuterIterations = 10;        ///< multiplier or penalty updates
    int32_t maxInnerIterations = 20;        ///< Gauss-Newton steps per outer iteration
    double initialMultiplier = 0.0;         ///< start of every multiplier
    double initialPenalty = 10.0;           ///< start of the penalty mu
    double initialOptimalityTolerance = 0.1; ///< start of omega, the inner bound on the gradient norm
    double initialConstraintTolerance = 1.25; ///< start of eta, the outer bound on the error norm
};

/// Rot(v)·X with Rot(v) the turn by |v| about v / |v|; X itself when |v| <= 1e-10.
Isometry rotateByRotationVector(const Isometry& x, const Eigen::Vector3d& v);

/// Moves a joint vector until a feature of the manipulator equals a stored target. The base projects
/// nothing.
class KinematicConstraintProjector
{
public:
    /// Shares @p evaluator (may be null: project() then fails); the target is featureDimension() zeros.
    explicit KinematicConstraintProjector(std::shared_ptr<KinematicFeatureEvaluator> evaluator);
    /// The target given as rows x cols values, stored as one column.
    KinematicConstraintProjector(std::shared_ptr<KinematicFeatureEvaluator> evaluator, int rows, int cols, const double* values);
    virtual ~KinematicConstraintProjector() = default;

    /// Drives @p jps from @p seed onto the target; the base returns false and does nothing.
    virtual bool project(const Jps& seed, Jps& jps);

    const std::shared_ptr<KinematicFeatureEvaluator>& evaluator() const { return m_evaluator; }
    internal::SmallMatrix<7>& target() { return m_target; }
    const internal::SmallMatrix<7>& target() const { return m_target; }

protected:
    KinematicConstraintProjector(const KinematicConstraintProjector&) = default;
    KinematicConstraintProjector& operator=(const KinematicConstraintProjector&) = default;

    /// The opening of every projection: false (jps untouched) without an evaluator or when the seed does
    /// not hold dof values; else sizes the buffers and copies the seed into @p jps.
    bool begin(const Jps& seed, Jps& jps, internal::SmallMatrix<6>& error, internal::SmallMatrix<18>& jacobian) const;
    /// Refills @p cache at @p jps and evaluates the error and its Jacobian; false when the evaluator refuses.
    bool update(const Jps& jps, KinematicsCache& cache, internal::SmallMatrix<6>& error, internal::SmallMatrix<18>& jacobian);

    std::shared_ptr<KinematicFeatureEvaluator> m_evaluator; ///< the constrained feature
    internal::SmallMatrix<7> m_target;                      ///< the wanted feature value, one column
};

/// Damped Gauss-Newton on the squared error, from the seed, without joint limits: success when the
/// error norm is at most 1e-3 at the start of an iteration, at most 100 steps, damping 1e-6.
class ConstraintSquaredPenaltyProjector : public KinematicConstraintProjector
{
public:
    explicit ConstraintSquaredPenaltyProjector(std::shared_ptr<KinematicFeatureEvaluator> evaluator);
    ConstraintSquaredPenaltyProjector(const ConstraintSquaredPenaltyProjector&) = default;
    ConstraintSquaredPenaltyProjector& operator=(const ConstraintSquaredPenaltyProjector&) = default;

    /// False after the iteration limit (jps the last iterate), without an evaluator, for a seed that
    /// does not hold dof values (jps untouched) or when the evaluator refuses.
    bool project(const Jps& seed, Jps& jps) override;

private:
    internal::NormalMatrix m_normalMatrix; ///< J^T J + damping
    internal::JointVector m_rhs;           ///< -J^T e
    internal::JointVector m_step;          ///< joint step
    KinematicsCache m_cache;               ///< refilled at every iteration
    internal::SmallMatrix<6> m_error;      ///< e
    internal::SmallMatrix<18> m_jacobian;  ///< J, errorDimension x dof
    double m_tolerance = 1e-3;             ///< success bound on the error norm
    double m_damping = 1e-6;               ///< added to the diagonal of J^T J
    int32_t m_maxIterations = 100;         ///< iteration limit
};

/// Augmented Lagrangian: nearest to the seed among the joint vectors whose feature error is zero, within
/// the manipulator's soft limits, each subproblem by Gauss-Newton steps. The last step is judged before
/// it is taken, so a successful result may lie up to about the step tolerance (1e-3) beyond a soft limit;
/// callers test limits again.
class EqualityConstraintAugmentedLagrangianProjector : public KinematicConstraintProjector
{
public:
    explicit EqualityConstraintAugmentedLagrangianProjector(std::shared_ptr<KinematicFeatureEvaluator> evaluator);
    EqualityConstraintAugmentedLagrangianProjector(const EqualityConstraintAugmentedLagrangianProjector&) = default;
    EqualityConstraintAugmentedLagrangianProjector& operator=(const EqualityConstraintAugmentedLagrangianProjector&) = default;
    ~EqualityConstraintAugmentedLagrangianProjector() override = default;

    /// False after the iteration limits (jps the last iterate), and as the squared-penalty projector.
    bool project(const Jps& seed, Jps& jps) override;

    const AugmentedLagrangianSettings& settings() const { return m_settings; }

private:
    internal::JointVector m_lowerLimits;           ///< soft lower limit per joint
    internal::JointVector m_upperLimits;           ///< soft upper limit per joint
    KinematicsCache m_cache;                       ///< refilled at every iteration
    internal::SmallMatrix<6> m_error;              ///< e
    internal::SmallMatrix<18> m_jacobian;          ///< J
    internal::SmallMatrix<6> m_multipliers;        ///< lambda, one per error value
    internal::JointVector m_lowerBoundMultipliers; ///< nu_l
    internal::JointVector m_upperBoundMultipliers; ///< nu_u
    internal::NormalMatrix m_hessian;              ///< H of the inner step
    internal::JointVector m_gradient;              ///< minus the gradient of the augmented Lagrangian
    internal::JointVector m_step;                  ///< joint step
    AugmentedLagrangianSettings m_settings;        ///< tuning
};

} // namespace orvo::kinematics
