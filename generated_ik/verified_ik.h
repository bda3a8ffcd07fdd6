#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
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

/// Squared pose error below which a raw candidate of the first pass is polished (polishSolution
/// then decides). Wider than the singularity tolerance 1e-6: beside a wrist branch value (θ4 =
/// 3e-5) a graph's later angles come out a few millimetres off, and such a candidate still
/// polishes onto the pose's own solution; a candidate that reaches no solution is refused there.
constexpr double kFirstPassPoseError = 1e-2;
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
/// Position (m) and rotation (rad) error within which a returned solution must reproduce its target.
/// The gates of the passes only pick candidates: each one kept is polished until it gets there.
constexpr double kExactPoseError = 1e-10;
/// Error at which polishing stops early; below kExactPoseError so the joints are exact too.
constexpr double kPolishedPoseError = 1e-13;
/// Gauss–Newton steps a candidate may take to reach kExactPoseError; a real solution near the
/// candidate is reached in two or three (quadratic convergence from a gate of 1e-3), a double
/// root of a singular pose in about eight (linear, the error quartered per step).
constexpr int kPolishSteps = 10;
/// Error above which a candidate that has taken half of kPolishSteps is given up.
constexpr double kPolishGiveUpError = 1e-6;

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

/// The larger of the position distance and the rotation angle between two rigid transforms: the
/// rotation angle θ is taken as ‖Ra − Rb‖_F / √2 = 2·sin(θ/2) (≈ θ when small, never small for a
/// half turn, as the skew part of Ra·Rbᵀ would be). NaN when either holds NaN.
double poseDeviation(const Eigen::Matrix4d& a, const Eigen::Matrix4d& b);

/// The error twist ξ = (ω; v) of target·F⁻¹ (F rigid): ω from its skew part, v its translation,
/// the spatial velocity that moves F onto target to first order.
Eigen::Matrix<double, 6, 1> errorTwist(const Eigen::Matrix4d& target, const Eigen::Matrix4d& f);

/// One Jps of count 6 per solution, in order.
std::vector<Jps> toJpsVector(const std::vector<YaikSolution>& solutions);

/// Exactly kRefinementSteps damped least-squares steps of @p q towards @p target, with the
/// solver's forward kinematics and twist Jacobian: (JᵀJ + λI)·Δq = Jᵀ·ξ, ξ the error twist of
/// T·FK(q)⁻¹, solved by column-pivoting QR (Δq = 0 when the rank is 0). No convergence test.
template <class Solver>
void refineSolution(const Solver& solver, const Eigen::Matrix4d& target, YaikSolution& q, double lambda);

/// Gauss–Newton on the twist Jacobian (J·Δq = ξ by column-pivoting QR) from @p q towards @p target,
/// at most kPolishSteps steps, stopping at kPolishedPoseError. Leaves the best point reached in @p q
/// and returns whether its poseDeviation is within kExactPoseError (false for NaN). A candidate
/// that sits near a singular local minimum of the error instead of a solution stays off and is refused.
template <class Solver>
bool polishSolution(const Solver& solver, const Eigen::Matrix4d& target, YaikSolution& q);

/// The angle by which the target is turned about the root joint's axis when that joint's raw value
/// is a half turn: far from 0 and ±π, and from the wrist's special values.
constexpr double kRootTurnAngle = 0.75;
/// The size of the nudge that moves a root off a branch value the graph could not finish: well
/// beyond the graphs' 1e-6 tests, small enough for polishing to reach the target's solutions.
constexpr double kNudge = 1e-4;

/// Whether turning the target about the root joint's axis turns that joint alone: true for a root
/// at joint 1 (the base z axis, T → Rz(α)·T) or at joint 6 of an offset wrist (its own x axis,
/// T → T·Rx(α)); a root in the middle of the chain has no such exact turn.
template <class Solver>
constexpr bool hasTurnableRoot()
{
    return Solver::kRawRootJoint == 0 || (Solver::kRawRootJoint == 5 && Solver::kJointZeroOffsets[5] == 0.0);
}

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
/// @p target turned by @p angle about joint 1's axis (@p rootJoint 0) or joint 6's axis (5).
Eigen::Matrix4d turnAboutRootAxis(const Eigen::Matrix4d& target, int rootJoint, double angle);
bool isNearHalfTurn(double angle);
/// Whether @p angle lies within kRootHalfTurnDistance of 0, ±π/2 or ±π, where the graphs filter or
/// dispatch the root: a root there whose candidate fails is a solution the graph could not
/// finish (the HC10 graph holds θ3 = ±π/2 back, the painting graph's θ4 = 0 branch loses
/// accuracy), so the perturbed second pass runs, which moves the root off that value.
bool isAtBranchValue(double angle);
Eigen::Matrix4d perturb(const VerifiedIkPolicy& policy, const Eigen::Matrix4d& rawTarget, bool special);
/// @p rawTarget moved by @p size rad about (1, 1, 1) and by @p size m along (−1, −1, −1).
Eigen::Matrix4d nudge(const Eigen::Matrix4d& rawTarget, double size);
void finish(const VerifiedIkPolicy& policy, std::vector<YaikSolution>& result, const SameConfiguration& same);

/// Whether @p a and @p b, solutions of @p target within the de-duplication tolerance of each
/// other, are one configuration: the pose holds all along the segment between them (its midpoint,
/// taken the short way round each joint, reproduces @p target within kExactPoseError). Two copies
/// of one solution, or two points of one self-motion, pass. Near a singular pose the two roots of
/// a near-double root are distinct solutions that may lie well within the tolerance (3e-4 rad
/// apart at a smallest singular value of 4e-5); between them the error rises quadratically (to
/// 5e-9 there), so both are kept.
template <class Solver>
bool isOneConfiguration(const Solver& solver, const Eigen::Matrix4d& target, const YaikSolution& a,
                        const YaikSolution& b)
{
    YaikSolution midpoint;
    for (size_t i = 0; i < midpoint.size(); ++i)
        midpoint[i] = a[i] + 0.5 * std::remainder(b[i] - a[i], 2.0 * raw_ik::kPi);
    return poseDeviation(solver.computeFk(midpoint), target) <= kExactPoseError;
}

template <class Solver>
SameConfiguration sameConfigurationOn(const Solver& solver, const Eigen::Matrix4d& target)
{
    return [&solver, &target](const YaikSolution& a, const YaikSolution& b) {
        return isOneConfiguration(solver, target, a, b);
    };
}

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
        const Vector6d twist = errorTwist(target, solver.computeFk(q));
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
bool polishSolution(const Solver& solver, const Eigen::Matrix4d& target, YaikSolution& q)
{
    YaikSolution current = q;
    double best = std::numeric_limits<double>::infinity();
    for (int step = 0;; ++step) {
        const Eigen::Matrix4d f = solver.computeFk(current);
        const double deviation = poseDeviation(f, target);
        // Near a singular configuration a step may overshoot: keep the best point seen.
        if (deviation < best) {
            best = deviation;
            q = current;
        }
        if (!(deviation > kPolishedPoseError) || step == kPolishSteps)
            break;
        // A candidate still far off after half the steps is heading for no solution.
        if (step == kPolishSteps / 2 && !(best <= kPolishGiveUpError))
            break;
        TwistJacobian jacobian;
        solver.computeTwistJacobian(current, jacobian);
        const Eigen::Matrix<double, 6, 1> delta = jacobian.colPivHouseholderQr().solve(errorTwist(target, f));
        if (!delta.allFinite())
            break;
        for (size_t i = 0; i < current.size(); ++i)
            current[i] += delta[static_cast<Eigen::Index>(i)];
    }
    return best <= kExactPoseError;
}

namespace verified_ik_detail {

/// A solution of a perturbed target pulled onto @p target: polished directly (it lies about 0.01
/// away, which Gauss–Newton closes in three or four steps), or, where that fails (near a singular
/// configuration), by the damped refinement, its keep test against @p keep, then polishing.
template <class Solver>
bool pullOntoTarget(const Solver& solver, const Eigen::Matrix4d& target, YaikSolution& q, double keep)
{
    YaikSolution direct = q;
    if (polishSolution(solver, target, direct)) {
        q = direct;
        return true;
    }
    refineSolution(solver, target, q, kRefinementDamping);
    return poseError(solver.computeFk(q), target) < keep && polishSolution(solver, target, q);
}

/// Solves @p moved, a target whose solutions @p back maps onto solutions of @p target, and appends
/// those of its candidates within the first-pass gate that polish onto @p target.
template <class Solver, class Back>
void appendMovedSolutions(const Solver& solver, const Eigen::Matrix4d& target, const Eigen::Matrix4d& moved,
                          raw_ik::RawIkWorkspace<Solver::kRawRecordSize>& workspace, std::vector<YaikSolution>& result,
                          Back back)
{
    solver.computeRawIk(solver.toRawTarget(moved), workspace);
    for (const YaikSolution& raw : workspace.output) {
        YaikSolution q = withOffsets<Solver>(raw);
        if (!(poseError(solver.computeFk(q), moved) < kFirstPassPoseError))
            continue;
        back(q);
        if (polishSolution(solver, target, q))
            result.push_back(q);
    }
}

} // namespace verified_ik_detail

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
    bool rootHeldBack = false;
    for (const YaikSolution& raw : workspace.output) {
        YaikSolution q = withOffsets<Solver>(raw);
        if (poseError(solver.computeFk(q), target) < kFirstPassPoseError && polishSolution(solver, target, q)) {
            result.push_back(q);
            rootAtHalfTurn = rootAtHalfTurn || isNearHalfTurn(raw[Solver::kRawRootJoint]);
        } else {
            rootHeldBack = rootHeldBack || isAtBranchValue(raw[Solver::kRawRootJoint]);
        }
    }
    // A half-turn root loses the pose's other roots (see kRootHalfTurnDistance). Where the root
    // joint turns alone with the target, solve the turned target, whose root is a known angle away
    // from the half turn, and turn the solutions back: complete and exact after polishing.
    if constexpr (hasTurnableRoot<Solver>()) {
        if (rootAtHalfTurn && allowRetry) {
            rootAtHalfTurn = false;
            appendMovedSolutions(solver, target, turnAboutRootAxis(target, Solver::kRawRootJoint, kRootTurnAngle),
                                 workspace, result, [](YaikSolution& q) { q[Solver::kRawRootJoint] -= kRootTurnAngle; });
        }
    }
    // A root the graph could not finish: the nudged target moves it just off its branch value, and
    // its solutions lie so close to the target's that polishing reaches them directly. Nudged both
    // ways: a target within kNudge of the workspace boundary (the HC10 elbow beside its stretched
    // pose at θ3 = −π/2) loses the solution on the side that moves it out.
    if (rootHeldBack && allowRetry) {
        for (double size : {kNudge, -kNudge})
            appendMovedSolutions(solver, target, solver.fromRawTarget(nudge(rawTarget, size)), workspace, result,
                                 [](YaikSolution&) {});
    }
    if (policy.sortAfterFirstPass)
        sortAndDeduplicateSolutions(result, kSolutionDeduplicationTolerance, sameConfigurationOn(solver, target));

    const bool special = isSpecialTarget(policy, target);
    if (!shouldRetry(policy, result.size(), special, rootAtHalfTurn || rootHeldBack, allowRetry)) {
        if (!policy.sortAfterFirstPass)
            finish(policy, result, sameConfigurationOn(solver, target));
        return;
    }

    const Eigen::Matrix4d perturbedRaw = perturb(policy, rawTarget, special);
    const Eigen::Matrix4d perturbed = solver.fromRawTarget(perturbedRaw);
    if (policy.recursiveRetry) {
        std::vector<YaikSolution> local;
        computeCheckedIk(solver, perturbed, workspace, local, false);
        for (YaikSolution q : local) {
            if (pullOntoTarget(solver, target, q, policy.keep))
                result.push_back(q);
        }
        finish(policy, result, sameConfigurationOn(solver, target));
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
        if (pullOntoTarget(solver, target, q, policy.keep))
            result.push_back(q);
    }
    finish(policy, result, sameConfigurationOn(solver, target));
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
