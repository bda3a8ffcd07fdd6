#pragma once

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <Eigen/Core>

#include "generated_ik/raw/graph_execution.h"
#include "generated_ik/raw/painting_six_axis_graph.h"
#include "generated_ik/raw/rokae_sr_graph.h"
#include "generated_ik/raw/tangent_root_solver.h"
#include "support/raw_graph_checks.h"
#include "support/yaik_samples.h"

// Probes of single solver graphs beyond the shared checks: the graph of a sample, the candidate
// nearest to known joints, the root count, and a run of the node steps on one hand-made record.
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

/// The candidate of @p raw nearest to @p q (robot joint values, wrapped) and its squared pose error.
struct NearestCandidate
{
    double jointDistance = std::numeric_limits<double>::infinity();
    double poseError = std::numeric_limits<double>::infinity();
};

template <class Solver>
NearestCandidate findNearestCandidate(const Solver& solver, const std::vector<YaikSolution>& raw,
                                      const YaikSolution& q, const Eigen::Matrix4d& target)
{
    NearestCandidate nearest;
    for (const YaikSolution& candidate : raw) {
        const YaikSolution joints = toJoints<Solver>(candidate);
        const double distance = wrappedDistance(joints, q);
        if (distance < nearest.jointDistance) {
            nearest.jointDistance = distance;
            nearest.poseError = (solver.computeFk(joints) - target).squaredNorm();
        }
    }
    return nearest;
}

/// Poses with robot J4 just beside 0 or π (3e-5) and J5 at ±π/2 or random, @p draws of each: how
/// many have a candidate within 1e-3 of the pose's joints that reproduces it to a squared error
/// of 1e-6. There the general wrist branch divides by the tiny sin θ4 (its θ5 arcsine argument
/// is ±1 at J5 = ±π/2), so the candidate comes from the copy sent down the exact branch.
template <class Sample>
int countWristBesideItsBranchValuesRecovered(unsigned seed, int draws)
{
    const typename Sample::Solver solver = Sample::create();
    auto workspace = std::make_unique<raw_ik::RawIkWorkspace<Sample::Solver::kRawRecordSize>>();
    Random random(seed);
    int recovered = 0;
    for (double q4 : {3e-5, -3e-5, M_PI - 3e-5})
        for (double q5 : {M_PI / 2, -M_PI / 2, std::numeric_limits<double>::quiet_NaN()})
            for (int i = 0; i < draws; ++i) {
                YaikSolution q = randomJoints(random);
                q[3] = q4;
                if (!std::isnan(q5))
                    q[4] = q5;
                SCOPED_TRACE(describeJoints(q));
                const Eigen::Matrix4d target = solver.computeFk(q);
                const NearestCandidate nearest =
                    findNearestCandidate(solver, rawSolutionsOf(solver, target, *workspace), q, target);
                recovered += nearest.jointDistance < 1e-3 && nearest.poseError < 1e-6 ? 1 : 0;
            }
    return recovered;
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

/// Runs only the node steps of @p graph, on one record placed at @p node (no root node), to check a
/// branch with exact inputs. Returns the raw joints of the live records afterwards, in index order.
template <class Graph>
std::vector<YaikSolution> runStepsFrom(const Graph& graph, const Eigen::Matrix4d& rawTarget, int32_t node,
                                       const raw_ik::RawSolution<Graph::kRecordSize>& record)
{
    raw_ik::SolutionQueue<Graph::kRecordSize> queue;
    raw_ik::NodeIndexWorkspace nodes;
    queue.reset();
    nodes.reset(Graph::kNodeCount);
    nodes.append(node, queue.push(record));
    raw_ik::GraphRun<Graph::kRecordSize> run(queue, nodes);
    graph.runNodeSteps(raw_ik::RawTarget(rawTarget), run);
    std::vector<YaikSolution> live;
    for (int32_t i = 0; i < queue.count(); ++i) {
        if (!queue.isValid(i))
            continue;
        YaikSolution raw;
        for (std::size_t j = 0; j < raw.size(); ++j)
            raw[j] = queue.recordAt(i)[static_cast<std::size_t>(Graph::kJointSlots[j])];
        live.push_back(raw);
    }
    return live;
}

} // namespace orvo::test
