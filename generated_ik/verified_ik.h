#pragma once

#include <cstdint>
#include <vector>

#include <Eigen/Core>
#include <Eigen/QR>

#include <orvo/jps.h>
#include <orvo/tolerances.h>

#include "chain_frame.h"
#include "generated_ik/raw/graph_execution.h"
#include "generated_ik/raw/node_runtime.h"
#include "solution_ordering.h"

namespace orvo {

/// Squared pose error below which a raw candidate is taken as a solution of the first pass
/// (1e-6, the value of the singularity tolerance).
constexpr double kFirstPassPoseError = kSingularityTolerance;
/// Damping of the refinement steps of perturbed candidates.
constexpr double kRefinementDamping = 1e-4;
/// Number of damped least-squares steps of one refinement.
constexpr int kRefinementSteps = 10;
/// How close to ±π a kept solution's raw root joint may come before the second pass runs anyway.
/// The root variable of the graphs is tan(θ/2): at θ = ±π it is infinite, the leading coefficient of
/// the root polynomial is singular up to rounding, and while the half-turn root itself is still
/// found, every other root loses its accuracy, so the first pass keeps that one solution and loses
/// the pose's others. The perturbed target moves the root away from ±π.
constexpr double kRootHalfTurnDistance = kSingularityTolerance;

/// When a solver runs its perturbed second pass.
enum class RetryRule
{
    FewerThanEightKept,         ///< fewer than 8 solutions after the first pass
    NoneKeptOrSpecial,          ///< no solution, or a special target
    FewerThanEightKeptOrSpecial ///< fewer than 8, or a special target (only when retrying is allowed)
};

/// Which targets count as special for a solver.
enum class SpecialTarget
{
    None,                    ///< no target is special
    XAxisVertical,           ///< | |T(2,0)| − 1 | ≤ tolerance
    XAxisVerticalOrInXzPlane ///< that, or |T(1,3)| ≤ tolerance
};

/// Which perturbation the second pass applies to the solver-frame target.
enum class Perturbation
{
    Fixed,          ///< 0.01 rad about (1, 1, 1), moved by (−0.01, −0.01, −0.01)
    Random,         ///< perturbTargetPose: an axis drawn from a generator seeded by the target
    FixedIfSpecial  ///< Fixed for a special target, Random otherwise
};

/// The last step of a solver's verified IK.
enum class FinalStep
{
    WrapAndRemoveDuplicates, ///< wrapSolutionAngles, then removeDuplicateSolutions with 1e-6
    SortAndDeduplicate       ///< sortAndDeduplicateSolutions with 0.05 degree
};

/// How a generated solver verifies, retries and orders its solutions.
struct VerifiedIkPolicy
{
    bool sortAfterFirstPass;        ///< sort and de-duplicate the first pass's solutions
    RetryRule retry;
    SpecialTarget special;
    double specialTolerance;        ///< tolerance of the special-target tests
    Perturbation perturbation;
    bool recursiveRetry;            ///< second pass = the first pass on the perturbed target, refined
    bool sortRawCandidates;         ///< sort and de-duplicate the perturbed raw candidates first
    double gate;                    ///< squared error against the perturbed target a candidate may have
    double keep;                    ///< squared error against the target below which a refined one is kept
    FinalStep finalStep;
};

/// The squared Frobenius distance of two 4x4 transforms (all sixteen entries).
double poseError(const Eigen::Matrix4d& a, const Eigen::Matrix4d& b);

/// P·T with P the rotation by @p angle about @p axis (normalised when not zero; a zero axis gives
/// no rotation) and the translation −@p offset: a perturbation in the frame of T's parent.
Eigen::Matrix4d perturbTargetPoseAboutAxis(const Eigen::Matrix4d& target, const Eigen::Vector3d& axis, double angle,
                                           const Eigen::Vector3d& offset);

/// perturbTargetPoseAboutAxis by 0.01 rad, offset (0.01, 0.01, 0.01), about an axis drawn from a
/// std::mt19937 seeded by the target's fourth column: the same target always gets the same axis.
Eigen::Matrix4d perturbTargetPose(const Eigen::Matrix4d& target);

/// The seed of perturbTargetPose: the low 32 bits of ((x + z) + (y + w))·1000 truncated to a 64-bit
/// integer, (x, y, z, w) the fourth column; 0 when that product is not finite or out of range.
uint32_t perturbationSeed(const Eigen::Matrix4d& target);

/// One Jps of count 6 per solution, in order.
std::vector<Jps> toJpsVector(const std::vector<YaikSolution>& solutions);

/// Exactly kRefinementSteps damped least-squares steps of @p q towards @p target, with the
/// solver's forward kinematics and twist Jacobian: (JᵀJ + λI)·Δq = Jᵀ·ξ, ξ the error twist of
/// T·FK(q)⁻¹, solved by column-pivoting QR (Δq = 0 when the rank is 0). No convergence test.
template <class Solver>
void refineSolution(const Solver& solver, const Eigen::Matrix4d& target, YaikSolution& q, double lambda);

/// The verified IK of @p solver on @p target into @p result (cleared first), following
/// Solver::kVerifiedIkPolicy; @p workspace serves every raw run. @p allowRetry false suppresses
/// the second pass of a recursive-retry solver.
template <class Solver>
void computeCheckedIk(const Solver& solver, const Eigen::Matrix4d& target,
                      raw_ik::RawIkWorkspace<Solver::kRawRecordSize>& workspace, std::vector<YaikSolution>& result,
                      bool allowRetry = true);

/// computeCheckedIk with a workspace of its own, released on return.
template <class Solver>
std::vector<YaikSolution> computeVerifiedIk(const Solver& solver, const Eigen::Matrix4d& target);

namespace verified_ik_detail {

bool isSpecialTarget(const VerifiedIkPolicy& policy, const Eigen::Matrix4d& target);
bool shouldRetry(const VerifiedIkPolicy& policy, size_t kept, bool special, bool rootAtHalfTurn, bool allowRetry);
bool isNearHalfTurn(double angle);
Eigen::Matrix4d perturb(const VerifiedIkPolicy& policy, const Eigen::Matrix4d& rawTarget, bool special);
void finish(const VerifiedIkPolicy& policy, std::vector<YaikSolution>& result);

template <class Solver>
YaikSolution withOffsets(const YaikSolution& raw)
{
    YaikSolution q;
    for (size_t i = 0; i < q.size(); ++i)
        q[i] = raw[i] + Solver::kJointZeroOffsets[i];
    return q;
}

} // namespace verified_ik_detail

template <class Solver>
void refineSolution(const Solver& solver, const Eigen::Matrix4d& target, YaikSolution& q, double lambda)
{
    using Matrix6d = Eigen::Matrix<double, 6, 6>;
    using Vector6d = Eigen::Matrix<double, 6, 1>;
    for (int step = 0; step < kRefinementSteps; ++step) {
        const Eigen::Matrix4d f = solver.computeFk(q);
        Eigen::Matrix4d inverse = Eigen::Matrix4d::Identity();
        inverse.topLeftCorner<3, 3>() = f.topLeftCorner<3, 3>().transpose();
        inverse.topRightCorner<3, 1>() = -(f.topLeftCorner<3, 3>().transpose() * f.topRightCorner<3, 1>());
        const Eigen::Matrix4d d = target * inverse;
        Vector6d twist;
        twist << 0.5 * (d(2, 1) - d(1, 2)), 0.5 * (d(0, 2) - d(2, 0)), 0.5 * (d(1, 0) - d(0, 1)), d(0, 3), d(1, 3), d(2, 3);
        TwistJacobian jacobian;
        solver.computeTwistJacobian(q, jacobian);
        const Matrix6d normal = jacobian.transpose() * jacobian + lambda * Matrix6d::Identity();
        const Eigen::ColPivHouseholderQR<Matrix6d> qr(normal);
        if (qr.rank() == 0)
            continue;
        const Vector6d delta = qr.solve(jacobian.transpose() * twist);
        for (size_t i = 0; i < q.size(); ++i)
            q[i] += delta[static_cast<Eigen::Index>(i)];
    }
}

template <class Solver>
void computeCheckedIk(const Solver& solver, const Eigen::Matrix4d& target,
                      raw_ik::RawIkWorkspace<Solver::kRawRecordSize>& workspace, std::vector<YaikSolution>& result,
                      bool allowRetry)
{
    using namespace verified_ik_detail;
    const VerifiedIkPolicy& policy = Solver::kVerifiedIkPolicy;
    result.clear();
    const Eigen::Matrix4d rawTarget = solver.toRawTarget(target);
    solver.computeRawIk(rawTarget, workspace);
    bool rootAtHalfTurn = false;
    for (const YaikSolution& raw : workspace.output) {
        const YaikSolution q = withOffsets<Solver>(raw);
        if (poseError(solver.computeFk(q), target) < kFirstPassPoseError) {
            result.push_back(q);
            rootAtHalfTurn = rootAtHalfTurn || isNearHalfTurn(raw[Solver::kRawRootJoint]);
        }
    }
    if (policy.sortAfterFirstPass)
        sortAndDeduplicateSolutions(result, kSolutionDeduplicationTolerance);

    const bool special = isSpecialTarget(policy, target);
    if (!shouldRetry(policy, result.size(), special, rootAtHalfTurn, allowRetry)) {
        if (!policy.sortAfterFirstPass)
            finish(policy, result);
        return;
    }

    const Eigen::Matrix4d perturbedRaw = perturb(policy, rawTarget, special);
    const Eigen::Matrix4d perturbed = solver.fromRawTarget(perturbedRaw);
    if (policy.recursiveRetry) {
        std::vector<YaikSolution> local;
        computeCheckedIk(solver, perturbed, workspace, local, false);
        for (YaikSolution q : local) {
            refineSolution(solver, target, q, kRefinementDamping);
            if (poseError(solver.computeFk(q), target) < policy.keep)
                result.push_back(q);
        }
        finish(policy, result);
        return;
    }

    solver.computeRawIk(perturbedRaw, workspace);
    if (policy.sortRawCandidates)
        sortAndDeduplicateSolutions(workspace.output, kSolutionDeduplicationTolerance);
    for (const YaikSolution& raw : workspace.output) {
        YaikSolution q = withOffsets<Solver>(raw);
        // Written as "not within" so that a NaN error rejects the candidate.
        if (!(poseError(solver.computeFk(q), perturbed) <= policy.gate))
            continue;
        refineSolution(solver, target, q, kRefinementDamping);
        if (poseError(solver.computeFk(q), target) < policy.keep)
            result.push_back(q);
    }
    finish(policy, result);
}

template <class Solver>
std::vector<YaikSolution> computeVerifiedIk(const Solver& solver, const Eigen::Matrix4d& target)
{
    raw_ik::RawIkWorkspace<Solver::kRawRecordSize> workspace;
    std::vector<YaikSolution> result;
    computeCheckedIk(solver, target, workspace, result);
    return result;
}

} // namespace orvo
