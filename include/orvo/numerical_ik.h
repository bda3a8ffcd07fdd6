#pragma once

#include <array>
#include <memory>

#include <orvo/jps.h>
#include <orvo/manipulator.h>
#include <orvo/orvo_export.h>
#include <orvo/rigid_body_chain.h>

namespace orvo::kinematics {

class ConstraintSquaredPenaltyProjector;
class EqualityConstraintAugmentedLagrangianProjector;

/// Numerical IK by damped Gauss-Newton steps on the pose error of a body or frame, from the seed,
/// without joint limits: at most 100 steps, success when the pose error norm is at most 1e-3.
/// One solver serves one thread at a time; several may share one manipulator.
class ORVO_EXPORT ProjectionInverseKinematics
{
public:
    /// Solves for @p endEffector (a body or frame of the manipulator's chain, e.g. the flange frame
    /// {rigidFrame(0).bodyIndex, 0}). Throws std::invalid_argument for a null manipulator and
    /// std::length_error "resize<dof>" for more than 7 joints.
    ProjectionInverseKinematics(const std::shared_ptr<const Manipulator>& manipulator, const BodyOrFrameInChain& endEffector);
    ProjectionInverseKinematics(const ProjectionInverseKinematics& other);
    /// Copies: @p other stays intact and usable.
    ProjectionInverseKinematics(ProjectionInverseKinematics&& other);
    ProjectionInverseKinematics& operator=(const ProjectionInverseKinematics& other);
    ProjectionInverseKinematics& operator=(ProjectionInverseKinematics&& other);
    ~ProjectionInverseKinematics();

    /// Joint values into @p jps (overwritten) that bring the end effector to @p target (world frame of
    /// the chain), starting at @p seed, or at zeros when it is null or has not dof values. True only when
    /// the pose at @p jps meets the target within 1e-3 (error norm) and less than a quarter turn away;
    /// false after the iteration limit, with @p jps the last iterate.
    bool solveIK(const Isometry& target, Jps& jps, const Jps* seed);

    /// The projector of this solver, for solveIKWithProjector().
    ConstraintSquaredPenaltyProjector& projector() { return *m_projector; }
    /// Feature (w, x, y, z, px, py, pz) of the last target.
    const std::array<double, 7>& targetFeature() const { return m_targetFeature; }
    const Jps& defaultSeed() const { return m_defaultSeed; }

private:
    friend ORVO_EXPORT bool solveIKWithProjector(ProjectionInverseKinematics& solver, ConstraintSquaredPenaltyProjector& projector,
                                                 const Isometry& target, Jps& jps, const Jps* seed);

    std::array<double, 7> m_targetFeature{};                        ///< made from the last target
    Jps m_defaultSeed;                                              ///< dof zeros
    std::unique_ptr<ConstraintSquaredPenaltyProjector> m_projector; ///< evaluator, target, cache, buffers
};

/// Numerical IK that keeps the end effector's pose as an equality constraint and the soft limits as
/// bounds and seeks the joint values nearest to the seed (augmented Lagrangian): at most 10 outer
/// iterations of 20 Gauss-Newton steps. A result may lie up to about 1.1e-3 beyond a soft limit;
/// callers test limits again.
class ORVO_EXPORT AugmentedLagrangianInverseKinematics
{
public:
    /// As ProjectionInverseKinematics.
    AugmentedLagrangianInverseKinematics(const std::shared_ptr<const Manipulator>& manipulator, const BodyOrFrameInChain& endEffector);
    AugmentedLagrangianInverseKinematics(const AugmentedLagrangianInverseKinematics& other);
    /// Copies: @p other stays intact and usable.
    AugmentedLagrangianInverseKinematics(AugmentedLagrangianInverseKinematics&& other);
    AugmentedLagrangianInverseKinematics& operator=(const AugmentedLagrangianInverseKinematics& other);
    AugmentedLagrangianInverseKinematics& operator=(AugmentedLagrangianInverseKinematics&& other);
    ~AugmentedLagrangianInverseKinematics();

    /// As ProjectionInverseKinematics::solveIK(), the result nearest to the seed.
    bool solveIK(const Isometry& target, Jps& jps, const Jps* seed);

    EqualityConstraintAugmentedLagrangianProjector& projector() { return *m_projector; }
    const std::array<double, 7>& targetFeature() const { return m_targetFeature; }
    const Jps& defaultSeed() const { return m_defaultSeed; }

private:
    friend ORVO_EXPORT bool solveIKWithProjector(AugmentedLagrangianInverseKinematics& solver,
                                                 EqualityConstraintAugmentedLagrangianProjector& projector, const Isometry& target,
                                                 Jps& jps, const Jps* seed);

    std::array<double, 7> m_targetFeature{};
    Jps m_defaultSeed;
    std::unique_ptr<EqualityConstraintAugmentedLagrangianProjector> m_projector;
};

/// The solve shared by both solvers: the target's feature into @p projector's target, the seed choice,
/// the projection, and the check of the final pose. @p projector is the solver's own.
ORVO_EXPORT bool solveIKWithProjector(ProjectionInverseKinematics& solver, ConstraintSquaredPenaltyProjector& projector,
                                      const Isometry& target, Jps& jps, const Jps* seed);
ORVO_EXPORT bool solveIKWithProjector(AugmentedLagrangianInverseKinematics& solver,
                                      EqualityConstraintAugmentedLagrangianProjector& projector, const Isometry& target, Jps& jps,
                                      const Jps* seed);

} // namespace orvo::kinematics
