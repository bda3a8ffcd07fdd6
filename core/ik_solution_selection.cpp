#include <orvo/robot_kinematics.h>

#include <climits>
#include <cmath>
#include <limits>
#include <optional>

#include <orvo/tolerances.h>

#include "ik_target.h"
#include "jps_distance.h"
#include "whole_turns.h"

namespace orvo {

namespace {

constexpr double kPi = 3.141592653589793;
/// Penalty of one broken posture rule; a cost at or above it is infeasible.
constexpr int kInfeasibleCost = 10000;

bool isTurnable(double value)
{
    return std::isfinite(value) && std::abs(value) <= kMaxTurnableValue;
}

/// The int obtained by truncating @p cost toward zero; a cost beyond the int range, or NaN, saturates
/// at INT_MAX, which is infeasible.
int truncatedCost(double cost)
{
    constexpr double kLimit = static_cast<double>(INT_MAX);
    if (!(cost < kLimit))
        return INT_MAX;
    return static_cast<int>(cost);
}

/// The rule of posture bit @p c in @p constraint: 0 none, 1 as the reference, 2 set, 3 clear.
unsigned postureRule(int constraint, size_t c)
{
    return (static_cast<unsigned>(constraint) >> (4 - 2 * c)) & 3u;
}

bool hasPostureRule(int constraint)
{
    return (static_cast<unsigned>(constraint) & 0x3fu) != 0;
}

bool signBitSet(double value)
{
    return std::signbit(value);
}

} // namespace

Jps RobotKinematics::calcJpsFlangeIk(const Pose& flange, const Jps& reference, int constraint) const
{
    std::vector<Jps> solutions = calcAllFlangeIkSolution(flange, reference);
    reviseIkSolution(reference, solutions, nullptr);
    return bestIKsolution(solutions, reference, constraint);
}

std::vector<Jps> RobotKinematics::calcAllFlangeIkSolution(const Pose& flange, const Jps& reference) const
{
    const std::optional<Pose> target = rigidIkTarget(flange);
    if (!target)
        return {};
    Pose flangeInBase = m_basePoseInRobotFrame.inverse();
    flangeInBase *= *target;
    return calcAllIkSolutionForFlangePoseInBaseFrame(flangeInBase, reference);
}

void RobotKinematics::reviseIkSolution(const Jps& reference, std::vector<Jps>& solutions, std::vector<SolsExceedLimit>* exceeded) const
{
    const size_t jointCount = std::min<size_t>(m_dof, m_joints.size());
    auto drop = [&](size_t s, uint32_t joint, double rad, double lower, double upper) {
        if (exceeded)
            exceeded->emplace_back(solutions[s], joint, rad, lower, upper);
        solutions.erase(solutions.begin() + std::ptrdiff_t(s));
    };

    // Pass 1: whole turns into the soft limits. Visiting from the back keeps the unvisited solutions
    // in place when one is removed.
    for (size_t s = solutions.size(); s-- > 0;) {
        Jps& solution = solutions[s];
        bool dropped = false;
        for (size_t c = jointCount; c-- > 0 && !dropped;) {
            const RobotJoint& joint = m_joints[c];
            const double lo = joint.softLimit.lower;
            const double hi = joint.softLimit.upper;
            const double v = solution[c];
            if (joint.kind == 1) {
                // Prismatic joints are never turned, but a value outside the soft limit is still dropped.
                if (!(lo - kLimitTolerance <= v && v < hi + kLimitTolerance)) {
                    drop(s, uint32_t(c), v, lo, hi);
                    dropped = true;
                }
                continue;
            }
            const double r = reference[c];
            const double g = r > hi ? hi : (r < lo ? lo : r);
            // The bounds carry the limit test's tolerance, so that a solution rounded a few ulps beyond
            // a limit it lies on is kept, as isJpsInLimits() keeps it.
            const auto inLimit = [&](double x) { return lo - kLimitTolerance <= x && x < hi + kLimitTolerance; };
            // Values that are not finite or too large to turn (or a window that cannot be turned towards)
            // are tested as they are, against both bounds.
            if (!isTurnable(v) || !isTurnable(g)) {
                if (!inLimit(v)) {
                    drop(s, uint32_t(c), v, lo, hi);
                    dropped = true;
                }
                continue;
            }
            const double h = turnJustAbove(v, g);
            const double l = h - kWholeTurn;
            double value;
            if (h < hi + kLimitTolerance)
                value = l >= lo - kLimitTolerance && std::abs(g - l) <= std::abs(g - h) ? l : h;
            else if (inLimit(l))
                value = l;
            else {
                drop(s, uint32_t(c), l, lo, hi);
                dropped = true;
                continue;
            }
            solution[c] = value;
        }
    }

    if (!isJointsCoupled())
        return;
    // Pass 2: the coupled ranges at each solution.
    const std::vector<uint32_t>& coupledJoints = getDynamicRangeJointIndices();
    // Pass 1 turns each joint towards the reference on its own; a coupled row may still hold for other
    // whole turns of its joints within their soft limits. The one nearest the reference replaces the
    // solution, which is then kept.
    const auto inCoupledRanges = [&](const Jps& solution) {
        for (uint32_t j : coupledJoints) {
            if (j >= m_joints.size())
                continue;
            const RangeF range = getSingleDynamicRange(solution, j);
            if (!(range.lower - kLimitTolerance <= solution[j] && solution[j] < range.upper + kLimitTolerance))
                return false;
        }
        return true;
    };
    const auto turnIntoCoupledRanges = [&](Jps& solution) {
        std::vector<uint32_t> turnable;
        for (uint32_t j : coupledJoints) {
            if (j < jointCount && m_joints[j].kind == 0 && isTurnable(solution[j]))
                turnable.push_back(j);
        }
        bool found = false;
        Jps best;
        double bestDistance = 0.0;
        // Each turnable joint as it is, a turn down or a turn up; code 0 turns every one down.
        size_t variants = 1;
        for (size_t k = 0; k < turnable.size(); ++k)
            variants *= 3;
        for (size_t code = 0; code < variants; ++code) {
            Jps variant = solution;
            double distance = 0.0;
            size_t rest = code;
            for (uint32_t j : turnable) {
                variant[j] += kWholeTurn * (double(rest % 3) - 1.0);
                rest /= 3;
                distance += std::abs(variant[j] - reference[j]);
            }
            if (!isJpsInSoftLimits(variant) || !inCoupledRanges(variant))
                continue;
            if (!found || distance < bestDistance) {
                found = true;
                best = variant;
                bestDistance = distance;
            }
        }
        if (found)
            solution = best;
        return found;
    };
    for (size_t s = solutions.size(); s-- > 0;) {
        if (!inCoupledRanges(solutions[s]))
            turnIntoCoupledRanges(solutions[s]);
        for (uint32_t j : coupledJoints) {
            if (j >= m_joints.size())
                continue;
            const RangeF range = getSingleDynamicRange(solutions[s], j);
            const double v = solutions[s][j];
            if (range.lower - kLimitTolerance <= v && v < range.upper + kLimitTolerance)
                continue;
            const RangeF& soft = m_joints[j].softLimit;
            drop(s, j, v, range.lower > soft.lower ? range.lower : soft.lower, range.upper < soft.upper ? range.upper : soft.upper);
            break;
        }
    }
}

std::bitset<3> RobotKinematics::calcJpsStatus(const Jps& jps) const
{
    std::bitset<3> status;
    if (m_dof <= 4)
        return status;
    const auto idx = jointPoseIndexes();
    const std::vector<Pose> frames = calcTransformOfJoints(jps);
    for (uint8_t i : idx) {
        if (i >= frames.size())
            return status;
    }
    const OVector3d& p1 = frames[idx[1]].position();
    const OVector3d& p2 = frames[idx[2]].position();
    const OVector3d& p4 = frames[idx[4]].position();

    // Bit 0: the wrist point lies ahead of the J1 frame, along its x axis in the horizontal plane.
    const double yaw = frames[idx[0]].orientation().toRpy().z();
    const double w = -p4.y() * std::sin(yaw) - p4.x() * std::cos(yaw);
    status[0] = signBitSet(w);

    // Bit 1: on which side of the upper arm the wrist point lies, seen along the J2 frame's y axis.
    const OVector3d d = p2 - p1;
    const OVector3d y(frames[idx[1]].yAxis());
    const OVector3d c = OVector3d::crossProduct(y + d, d);
    status[1] = !signBitSet(OVector3d::dotProduct(c, p4 - p1));

    // Bit 2: the sign of the wrist's pitch between the frames idx[3] and idx[4].
    double pitch = (frames[idx[3]].orientation().inverse() * frames[idx[4]].orientation()).toRpy().y();
    pitch = std::fmod(pitch, kWholeTurn);
    if (pitch < -kPi)
        pitch += kWholeTurn;
    if (pitch > kPi)
        pitch -= kWholeTurn;
    status[2] = pitch >= 0.0;
    return status;
}

int RobotKinematics::ikSolutionCost(const Jps& solution, const Jps& reference, std::bitset<3> refStatus, int constraint) const
{
    int cost = 0;
    // The posture status costs a joint-frame FK; a constraint without rules never reads it.
    if (hasPostureRule(constraint)) {
        const std::bitset<3> status = calcJpsStatus(solution);
        for (size_t c = 0; c < 3; ++c) {
            const unsigned rule = postureRule(constraint, c);
            const bool broken = (rule == 1 && status[c] != refStatus[c]) || (rule == 2 && !status[c]) || (rule == 3 && status[c]);
            if (broken)
                cost += kInfeasibleCost;
        }
    }
    // Each joint adds the integer part of its squared difference.
    for (size_t i = 0; i < solution.count(); ++i) {
        const double d = solution[i] - reference[i];
        cost = truncatedCost(d * d + cost);
    }
    return cost;
}

QVarLengthArray<int, 8> RobotKinematics::ikSolutionCosts(const std::vector<Jps>& solutions, const Jps& reference, int constraint) const
{
    QVarLengthArray<int, 8> costs(static_cast<int>(solutions.size()));
    if (m_dof <= 4) {
        for (size_t s = 0; s < solutions.size(); ++s) {
            double sum = 0.0;
            for (size_t i = 0; i < solutions[s].count(); ++i) {
                const double d = solutions[s][i] - reference[i];
                sum += d * d;
            }
            costs[int(s)] = truncatedCost(sum);
        }
        return costs;
    }
    // Only a rule that asks for the reference's posture (rule 1) reads the reference's status.
    bool readsReference = false;
    for (size_t c = 0; c < 3; ++c)
        readsReference = readsReference || postureRule(constraint, c) == 1;
    const std::bitset<3> refStatus = readsReference ? calcJpsStatus(reference) : std::bitset<3>();
    for (size_t s = 0; s < solutions.size(); ++s)
        costs[int(s)] = ikSolutionCost(solutions[s], reference, refStatus, constraint);
    return costs;
}

Jps RobotKinematics::bestIKsolution(const std::vector<Jps>& solutions, const Jps& reference, int constraint) const
{
    const QVarLengthArray<int, 8> costs = ikSolutionCosts(solutions, reference, constraint);
    double best = std::numeric_limits<double>::max();
    const Jps* chosen = nullptr;
    // From the back with a strict comparison: of equal distances the later solution wins, and a NaN or
    // infinite distance never does.
    for (size_t i = solutions.size(); i-- > 0;) {
        if (costs[int(i)] >= kInfeasibleCost)
            continue;
        const double d = jpsDistanceFunction(solutions[i], reference);
        if (d < best) {
            chosen = &solutions[i];
            best = d;
        }
    }
    return chosen ? *chosen : Jps();
}

void RobotKinematics::chooseFeasibleIkSols(const Jps& reference, int constraint, std::vector<Jps>& solutions,
                                           std::vector<Jps>* infeasible) const
{
    const QVarLengthArray<int, 8> costs = ikSolutionCosts(solutions, reference, constraint);
    for (size_t i = solutions.size(); i-- > 0;) {
        if (costs[int(i)] < kInfeasibleCost)
            continue;
        if (infeasible)
            infeasible->push_back(solutions[i]);
        solutions.erase(solutions.begin() + std::ptrdiff_t(i));
    }
}

void RobotKinematics::chooseFeasibleIkSolsAndSort(const Jps& reference, int constraint, std::vector<Jps>& solutions,
                                                  DistanceType type, std::vector<Jps>* infeasible) const
{
    chooseFeasibleIkSols(reference, constraint, solutions, infeasible);
    sortSols(solutions, reference, type);
}

} // namespace orvo
