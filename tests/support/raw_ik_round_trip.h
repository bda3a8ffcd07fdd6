#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <Eigen/Core>

#include "generated_ik/raw/graph_execution.h"
#include "generated_ik/raw/painting_six_axis_graph.h"
#include "generated_ik/raw/rokae_sr_graph.h"
#include "generated_ik/raw/tangent_root_solver.h"
#include "support/yaik_samples.h"

namespace orvo::test {

/// The Rokae graph with the constants of a sample solver (the straight upper-arm length l2).
template <class Sample>
raw_ik::RokaeSRGraph rokaeSRGraphOf(const raw_ik::RokaeSRTilt& tilt)
{
    const OffsetWristLinks l = Sample::links();
    return {std::hypot(l.xE, l.c2), l.a2, l.c3, l.y5, l.c4, tilt};
}

/// The painting graph with the given constants (k7 is not the graph's).
inline raw_ik::PaintingSixAxisGraph paintingGraphOf(const PaintingSixAxisLinks& l)
{
    return {l.k1, l.k2, l.k3, l.k4, l.k5, l.k6};
}

/// The largest difference of two joint vectors, each joint compared modulo 2 pi.
inline double wrappedJointDistance(const YaikSolution& a, const YaikSolution& b)
{
    double worst = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::abs(std::remainder(a[i] - b[i], 2 * M_PI)));
    return worst;
}

/// A raw solution in robot joint values.
template <class Solver>
YaikSolution toRobotJoints(const YaikSolution& raw)
{
    YaikSolution q;
    for (std::size_t i = 0; i < q.size(); ++i)
        q[i] = raw[i] + Solver::kJointZeroOffsets[i];
    return q;
}

/// The raw output nearest to @p q (in robot joint values) and its squared pose error at @p target.
struct NearestCandidate
{
    double jointDistance = INFINITY;
    double poseError = INFINITY;
};

template <class Solver>
NearestCandidate findNearestCandidate(const Solver& solver, const std::vector<YaikSolution>& output,
                                      const YaikSolution& q, const Eigen::Matrix4d& target)
{
    NearestCandidate nearest;
    for (const YaikSolution& raw : output) {
        const YaikSolution candidate = toRobotJoints<Solver>(raw);
        const double distance = wrappedJointDistance(candidate, q);
        if (distance < nearest.jointDistance) {
            nearest.jointDistance = distance;
            nearest.poseError = poseDistanceSquared(solver.computeFk(candidate), target);
        }
    }
    return nearest;
}

/// The candidates whose pose matches @p target within @p poseError (squared), merged when closer
/// than @p mergeDistance: the distinct verified solutions.
template <class Solver>
std::vector<YaikSolution> findVerifiedCandidates(const Solver& solver, const std::vector<YaikSolution>& output,
                                                 const Eigen::Matrix4d& target, double poseError = 1e-12,
                                                 double mergeDistance = 1e-6)
{
    std::vector<YaikSolution> verified;
    for (const YaikSolution& raw : output) {
        const YaikSolution candidate = toRobotJoints<Solver>(raw);
        if (!(poseDistanceSquared(solver.computeFk(candidate), target) < poseError))
            continue;
        const bool isNew = std::none_of(verified.begin(), verified.end(), [&](const YaikSolution& v) {
            return wrappedJointDistance(v, candidate) < mergeDistance;
        });
        if (isNew)
            verified.push_back(candidate);
    }
    return verified;
}

/// The number of real roots the root node of @p graph finds for @p rawTarget.
template <class Graph>
int countRoots(const Graph& graph, const Eigen::Matrix4d& rawTarget)
{
    raw_ik::RootSystem system;
    system.setZero();
    graph.buildRootSystem(raw_ik::RawTarget(rawTarget), system);
    raw_ik::TangentCoefficients x2, x1, x0;
    if (!raw_ik::calcRootPolynomial(system, x2, x1, x0))
        return 0;
    std::array<double, raw_ik::kMaxTangentRoots> angles;
    return raw_ik::solveTangentRoots(x2, x1, x0, angles);
}

/// Runs only the node steps of @p graph on one record placed at @p node (the root is skipped), for
/// checking a branch with exact inputs. Returns the live records afterwards.
template <class Graph>
std::vector<raw_ik::RawSolution<Graph::kRecordSize>> runStepsFrom(const Graph& graph, const Eigen::Matrix4d& rawTarget,
                                                                  int32_t node,
                                                                  const raw_ik::RawSolution<Graph::kRecordSize>& record)
{
    raw_ik::SolutionQueue<Graph::kRecordSize> queue;
    raw_ik::NodeIndexWorkspace nodes;
    queue.reset();
    nodes.reset(Graph::kNodeCount);
    nodes.append(node, queue.push(record));
    raw_ik::GraphRun<Graph::kRecordSize> run(queue, nodes);
    graph.runNodeSteps(raw_ik::RawTarget(rawTarget), run);
    std::vector<raw_ik::RawSolution<Graph::kRecordSize>> live;
    for (int32_t i = 0; i < queue.count(); ++i)
        if (queue.isValid(i))
            live.push_back(queue.recordAt(i));
    return live;
}

/// The joint slots of a record as a raw joint vector.
template <class Graph>
YaikSolution toRawJoints(const raw_ik::RawSolution<Graph::kRecordSize>& record)
{
    YaikSolution raw;
    for (std::size_t i = 0; i < raw.size(); ++i)
        raw[i] = record[static_cast<std::size_t>(Graph::kJointSlots[i])];
    return raw;
}

} // namespace orvo::test
