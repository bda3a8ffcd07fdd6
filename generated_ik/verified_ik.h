#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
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
/// The root variable of the graphs is tan(θ/2): at θ = ±π it is infinite and the leading coefficient
/// of the root polynomial is singular up to rounding. The root node then solves in a turned variable
/// (tangent_root_solver.h), which keeps the other roots accurate; this pass and the turned-target
/// pass below came first, from when the plain variable lost them, and still make such poses
/// complete where the turned variable is singular as well. The perturbed target moves the root
/// away from ±π.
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
/// Joint value beyond which polishing wraps a joint back by whole turns before it goes on.
constexpr double kFarJointValue = 4.0 * raw_ik::kPi;
/// Error above which a candidate that has taken half of its steps is given up.
constexpr double kPolishGiveUpError = 1e-6;
/// Steps of the patient polish of a rescue (see computeCheckedIk): at a singular target
/// Gauss–Newton converges only linearly, about halving the error per step, from the 1e-3 of a
/// nudged candidate to 1e-10 in some twenty-five steps.
constexpr int kRescuePolishSteps = 60;
/// The nudges, in rad and m, of the rescue of an empty answer, tried in turn until one gives a
/// solution: at a target where several branch values meet (a stretched elbow with the wrist on a
/// joint's axis, the painting arm at its zero pose) the graph may finish no candidate, while a
/// target moved off those values has candidates near the target's solutions.
constexpr std::array<double, 3> kRescueNudges = {1e-5, 1e-4, 1e-3};
/// The directions of those nudges (rotation axis and translation), each both ways: at the
/// boundary of the workspace only a nudge inwards keeps the target reachable.
constexpr std::array<std::array<double, 3>, 2> kRescueDirections = {{{1.0, 1.0, 1.0}, {1.0, -2.0, 0.5}}};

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

/// The Gauss–Newton step Δq of J·Δq = ξ: by LU with partial pivoting where J is well conditioned
/// (almost every step, five times cheaper), else by column-pivoting QR, which near a singular
/// configuration gives the basic solution of the numerical rank instead of a huge step.
Eigen::Matrix<double, 6, 1> solveGaussNewtonStep(const TwistJacobian& jacobian, const Eigen::Matrix<double, 6, 1>& twist);

/// Gauss–Newton on the twist Jacobian (J·Δq = ξ, solveGaussNewtonStep) from @p q towards @p target,
/// at most @p steps steps, stopping at kPolishedPoseError. Leaves the best point reached in @p q
/// and returns whether its poseDeviation is within kExactPoseError (false for NaN). A candidate
/// that sits near a singular local minimum of the error instead of a solution stays off and is refused.
/// @p fk, when given, is the forward kinematics of @p q the caller already has.
template <class Solver>
bool polishSolution(const Solver& solver, const Eigen::Matrix4d& target, YaikSolution& q, int steps = kPolishSteps,
                    const Eigen::Matrix4d* fk = nullptr);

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
/// Whether any joint of @p raw is at a branch value (isAtBranchValue).
bool hasJointAtBranchValue(const YaikSolution& raw);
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
        const JointTrig trig(q);
        const Vector6d twist = errorTwist(target, solver.computeFk(trig));
        TwistJacobian jacobian;
        solver.computeTwistJacobian(trig, jacobian);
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
bool polishSolution(const Solver& solver, const Eigen::Matrix4d& target, YaikSolution& q, int steps,
                    const Eigen::Matrix4d* fk)
{
    YaikSolution current = q;
    double best = std::numeric_limits<double>::infinity();
    for (int step = 0;; ++step) {
        // The cosines and sines of the current point serve its forward kinematics and, when a
        // step follows, its Jacobian.
        JointTrig trig;
        const bool fkGiven = step == 0 && fk != nullptr;
        if (!fkGiven)
            trig = JointTrig(current);
        const Eigen::Matrix4d f = fkGiven ? *fk : solver.computeFk(trig);
        const double deviation = poseDeviation(f, target);
        // Near a singular configuration a step may overshoot: keep the best point seen.
        if (deviation < best) {
            best = deviation;
            q = current;
        }
        if (!(deviation > kPolishedPoseError) || step == steps)
            break;
        // A candidate still far off after half the steps is heading for no solution.
        if (step == steps / 2 && !(best <= kPolishGiveUpError))
            break;
        if (fkGiven)
            trig = JointTrig(current);
        TwistJacobian jacobian;
        solver.computeTwistJacobian(trig, jacobian);
        const Eigen::Matrix<double, 6, 1> delta = solveGaussNewtonStep(jacobian, errorTwist(target, f));
        if (!delta.allFinite())
            break;
        for (size_t i = 0; i < current.size(); ++i) {
            current[i] += delta[static_cast<Eigen::Index>(i)];
            // A singular step along a self-motion (the painting arm with J1 and J4 aligned) may
            // carry joints thousands of turns away, where a value keeps too few digits for the
            // pose (a spacing of 1e-9 at 4e6): such a joint is brought back into [−π, π] first.
            if (std::abs(current[i]) > kFarJointValue)
                current[i] = std::remainder(current[i], 2.0 * raw_ik::kPi);
        }
    }
    return best <= kExactPoseError;
}

namespace verified_ik_detail {

/// A solution of a perturbed target pulled onto @p target: polished directly (it lies about 0.01
/// away, which Gauss–Newton closes in three or four steps), or, where that fails (near a singular
/// configuration), by the damped refinement, its keep test against @p keep, then polishing.
/// @p fk, when given, is the forward kinematics of @p q the caller already has.
template <class Solver>
bool pullOntoTarget(const Solver& solver, const Eigen::Matrix4d& target, YaikSolution& q, double keep,
                    const Eigen::Matrix4d* fk = nullptr)
{
    YaikSolution direct = q;
    if (polishSolution(solver, target, direct, kPolishSteps, fk)) {
        q = direct;
        return true;
    }
    refineSolution(solver, target, q, kRefinementDamping);
    return poseError(solver.computeFk(q), target) < keep && polishSolution(solver, target, q);
}

/// Solves @p moved, a target whose solutions @p back maps onto solutions of @p target, and appends
/// those of its candidates within the first-pass gate that polish onto @p target in @p steps.
template <class Solver, class Back>
void appendMovedSolutions(const Solver& solver, const Eigen::Matrix4d& target, const Eigen::Matrix4d& moved,
                          raw_ik::RawIkWorkspace<Solver::kRawRecordSize>& workspace, std::vector<YaikSolution>& result,
                          Back back, int steps = kPolishSteps)
{
    solver.computeRawIk(solver.toRawTarget(moved), workspace);
    JointTrigCache trigCache;
    for (const YaikSolution& raw : workspace.output) {
        YaikSolution q = withOffsets<Solver>(raw);
        const Eigen::Matrix4d fk = solver.computeFk(trigCache.of(q));
        if (!(poseError(fk, moved) < kFirstPassPoseError))
            continue;
        const YaikSolution before = q;
        back(q);
        // Where back leaves the joints as they are (the nudged targets), their kinematics is known.
        const bool unmoved = std::memcmp(before.data(), q.data(), sizeof(YaikSolution)) == 0;
        if (polishSolution(solver, target, q, steps, unmoved ? &fk : nullptr))
            result.push_back(q);
    }
}

/// The rescue of an empty answer: the solutions of targets nudged off @p rawTarget by each of
/// kRescueNudges along each of kRescueDirections in turn, polished patiently onto @p target, until
/// one nudge gives any. A target out of reach costs the twelve raw runs.
template <class Solver>
void rescueEmptyAnswer(const Solver& solver, const Eigen::Matrix4d& target, const Eigen::Matrix4d& rawTarget,
                       raw_ik::RawIkWorkspace<Solver::kRawRecordSize>& workspace, std::vector<YaikSolution>& result)
{
    for (double size : kRescueNudges)
        for (const std::array<double, 3>& direction : kRescueDirections)
            for (double sign : {1.0, -1.0}) {
                const Eigen::Vector3d axis = sign * Eigen::Vector3d(direction[0], direction[1], direction[2]).normalized();
                const Eigen::Matrix4d moved = perturbTargetPoseAboutAxis(rawTarget, axis, size, -size * axis);
                appendMovedSolutions(solver, target, solver.fromRawTarget(moved), workspace, result,
                                     [](YaikSolution&) {}, kRescuePolishSteps);
                if (!result.empty())
                    return;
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
    bool branchValueMet = false;
    const bool noCandidate = workspace.output.empty();
    JointTrigCache trigCache;
    for (const YaikSolution& raw : workspace.output) {
        YaikSolution q = withOffsets<Solver>(raw);
        const Eigen::Matrix4d fk = solver.computeFk(trigCache.of(q));
        if (poseError(fk, target) < kFirstPassPoseError && polishSolution(solver, target, q, kPolishSteps, &fk)) {
            result.push_back(q);
            rootAtHalfTurn = rootAtHalfTurn || isNearHalfTurn(raw[Solver::kRawRootJoint]);
        } else {
            rootHeldBack = rootHeldBack || isAtBranchValue(raw[Solver::kRawRootJoint]);
        }
        branchValueMet = branchValueMet || hasJointAtBranchValue(raw);
    }
    // A half-turn root may cost the pose's other roots (see kRootHalfTurnDistance). Where the root
    // joint turns alone with the target, solve the turned target, whose root is a known angle away
    // from the half turn, and turn the solutions back: complete and exact after polishing.
    if constexpr (hasTurnableRoot<Solver>()) {
        if (rootAtHalfTurn && allowRetry) {
            rootAtHalfTurn = false;
            appendMovedSolutions(solver, target, turnAboutRootAxis(target, Solver::kRawRootJoint, kRootTurnAngle),
                                 workspace, result, [](YaikSolution& q) { q[Solver::kRawRootJoint] -= kRootTurnAngle; });
        }
    }
    // A root the graph could not finish, or a candidate with a joint at a branch value, where the
    // graph's special branches may have lost a sibling solution (the Pro1300 with J2 = J3 = 0 and
    // J5 = π/2): the nudged target moves them just off those values, and its solutions lie so
    // close to the target's that polishing reaches them directly. Nudged both ways: a target within
    // kNudge of the workspace boundary (the HC10 elbow beside its stretched pose at θ3 = −π/2)
    // loses the solution on the side that moves it out. A raw run without any candidate is nudged
    // as well: there the elimination of the root node itself degenerates (the Pro1300 with its raw
    // θ3 = π and θ5 = 0, where the coefficient L of the shared monomials is singular), and the
    // perturbed pass alone lands too far off to pull every solution back.
    if ((rootHeldBack || branchValueMet || noCandidate) && allowRetry) {
        for (double size : {kNudge, -kNudge})
            appendMovedSolutions(solver, target, solver.fromRawTarget(nudge(rawTarget, size)), workspace, result,
                                 [](YaikSolution&) {});
    }
    if (policy.sortAfterFirstPass)
        sortAndDeduplicateSolutions(result, kSolutionDeduplicationTolerance, sameConfigurationOn(solver, target));

    // Every pass ends here: an empty answer is rescued first (reachable targets where several
    // branch values meet), then the solutions are ordered unless they already are.
    const auto complete = [&](bool ordered) {
        if (result.empty() && allowRetry) {
            rescueEmptyAnswer(solver, target, rawTarget, workspace, result);
            ordered = false;
        }
        if (!ordered)
            finish(policy, result, sameConfigurationOn(solver, target));
    };

    const bool special = isSpecialTarget(policy, target);
    if (!shouldRetry(policy, result.size(), special, rootAtHalfTurn || rootHeldBack || branchValueMet, allowRetry)) {
        complete(policy.sortAfterFirstPass);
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
        complete(false);
        return;
    }

    solver.computeRawIk(perturbedRaw, workspace);
    if (policy.sortRawCandidates)
        sortAndDeduplicateSolutions(workspace.output, kSolutionDeduplicationTolerance);
    for (const YaikSolution& raw : workspace.output) {
        YaikSolution q = withOffsets<Solver>(raw);
        // Written as "not within" so that a NaN error rejects the candidate. The gate is at least
        // the first pass's: beside branch values a perturbed candidate comes out a few millimetres
        // off its own target and still pulls onto the pose's solution, and pulling refuses every
        // candidate that does not reach a solution.
        const Eigen::Matrix4d fk = solver.computeFk(trigCache.of(q));
        if (!(poseError(fk, perturbed) <= std::max(policy.gate, kFirstPassPoseError)))
            continue;
        if (pullOntoTarget(solver, target, q, policy.keep, &fk))
            result.push_back(q);
    }
    complete(false);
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
