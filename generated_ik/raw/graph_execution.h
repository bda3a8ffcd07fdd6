#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <Eigen/Core>

#include <orvo/tolerances.h>

#include "node_runtime.h"
#include "tangent_root_solver.h"
#include "wrist_cosine.h"

// The graphs divide by values that may be zero and let NaN travel through atan2 and sqrt until a
// test drops the candidate: they need IEEE arithmetic, never a fast-math mode.
static_assert(std::numeric_limits<double>::is_iec559, "the solver graphs need IEEE 754 doubles");
#if defined(__FAST_MATH__)
#error "the solver graphs rely on IEEE NaN and infinities; do not build them with -ffast-math"
#endif

namespace orvo::raw_ik {

/// π and π/2 as the graphs compare with them.
constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
/// The absolute threshold of every near-zero and special-value test of the graphs.
constexpr double kGraphTolerance = kSingularityTolerance;
/// The node that receives the roots in every graph.
constexpr int32_t kFirstNodeAfterRoot = 2;

/// |x| ≤ 1e-6: false for NaN.
inline bool isNearZero(double x) { return std::abs(x) <= kGraphTolerance; }
/// not |x| ≥ 1e-6: true for NaN.
inline bool isNotClearOfZero(double x) { return !(std::abs(x) >= kGraphTolerance); }
/// |value − special| ≤ 1e-6: false for NaN (angles are compared without wrapping).
inline bool isNear(double value, double special) { return std::abs(value - special) <= kGraphTolerance; }
/// |s| ≤ 1, the domain of asin and acos in the graphs (no margin, no clamping): false for NaN.
inline bool isInUnitRange(double s) { return std::abs(s) <= 1.0; }

/// √radicand of a two-branch step a·cos θ + b·sin θ = c (radicand a² + b² − c²), 0 when the
/// radicand is negative or NaN. Where the two branches meet (a stretched or folded elbow, a wrist
/// point on the shoulder's cylinder) the radicand is 0 up to rounding and may come out negative:
/// the meeting branch is then kept instead of NaN; a target out of reach gives a candidate that the
/// verification drops.
inline double branchRoot(double radicand) { return radicand >= 0.0 ? std::sqrt(radicand) : 0.0; }

/// The twelve entries of a 4x4 target that a graph reads (rij = T(i−1, j−1), p = T(0..2, 3));
/// the rotation is used as given, the bottom row ignored.
struct RawTarget
{
    explicit RawTarget(const Eigen::Matrix4d& t)
        : r11(t(0, 0)), r12(t(0, 1)), r13(t(0, 2)),
          r21(t(1, 0)), r22(t(1, 1)), r23(t(1, 2)),
          r31(t(2, 0)), r32(t(2, 1)), r33(t(2, 2)),
          px(t(0, 3)), py(t(1, 3)), pz(t(2, 3))
    {
    }

    double r11, r12, r13;
    double r21, r22, r23;
    double r31, r32, r33;
    double px, py, pz;
};

/// The linear elimination of a root node: six equations H + G·V·N per power of x, V = inv(L).
/// Every entry a graph does not set is zero.
struct RootSystem
{
    /// Eight equations (rows) linear in eight monomials (columns).
    Eigen::Matrix<double, 8, 8> L;
    /// The coefficients of those eight monomials in the six equations.
    Eigen::Matrix<double, 6, 8> G;
    /// The right-hand sides of L for x², x and 1.
    Eigen::Matrix<double, 8, 9> N2, N1, N0;
    /// The remaining terms of the six equations for x², x and 1.
    TangentCoefficients H2, H1, H0;

    void setZero();
};

/// The three coefficients coeffX2 = H2 + G·V·N2, coeffX1, coeffX0 of the root polynomial, V = inv(L)
/// by LU with partial pivoting. False, leaving them unspecified, when V has a non-finite entry.
bool calcRootPolynomial(const RootSystem& system, TangentCoefficients& coeffX2, TangentCoefficients& coeffX1,
                        TangentCoefficients& coeffX0);

/// The state of one graph run, as the node steps see it: the queue of records and the node lists.
template <int N>
class GraphRun
{
public:
    GraphRun(SolutionQueue<N>& queue, NodeIndexWorkspace& nodes) : m_queue(queue), m_nodes(nodes) {}

    /// Calls step(index, record) for every live record waiting at @p node, in list order; does
    /// nothing when nothing was appended to the node. The record reference stays valid while the
    /// step pushes further records (they live in fixed storage).
    template <class Step>
    void visit(int32_t node, Step&& step);
    /// Appends @p index to @p successor (lost when that list is full).
    void pass(int32_t index, int32_t successor) { m_nodes.append(successor, index); }
    /// Drops the record: flag 0, passed on nowhere, still holding its slots.
    void invalidate(int32_t index) { m_queue.invalidate(index); }
    /// cos and sin of @p slot of the record at @p index, computed once per record and value and
    /// inherited by its copies (SolutionQueue::cosSin): steps read them here, not from std::cos.
    CosSin cosSin(int32_t index, int slot) { return m_queue.cosSin(index, slot); }
    /// Two branches: a copy of the record with @p copyValue in @p slot is pushed and, when it got
    /// an index, appended to @p successor; then the record's own slot becomes @p ownValue and the
    /// record is appended to @p successor.
    void branch(int32_t index, int slot, double copyValue, double ownValue, int32_t successor);
    /// A copy of the record with @p copyValue in @p slot is pushed and, when it got an index,
    /// appended to @p successor; the record itself stays as it is, passed on nowhere.
    void fork(int32_t index, int slot, double copyValue, int32_t successor);
    /// Just beside a wrist branch value (|sin| of @p slot below kNearWristBranch), fork() a copy with
    /// @p slot at exactly 0 to @p zeroSuccessor or at π to @p halfTurnSuccessor, whichever is nearer;
    /// nothing elsewhere.
    void forkBesideWristBranch(int32_t index, int slot, int32_t zeroSuccessor, int32_t halfTurnSuccessor);
    /// Root node: pushes an empty record with @p value in @p slot and appends it to @p successor
    /// when it got an index.
    void spawn(int slot, double value, int32_t successor);

    SolutionQueue<N>& queue() { return m_queue; }
    NodeIndexWorkspace& nodes() { return m_nodes; }

private:
    void appendIfPlaced(int32_t index, int32_t successor)
    {
        if (index >= 0)
            m_nodes.append(successor, index);
    }

    SolutionQueue<N>& m_queue;
    NodeIndexWorkspace& m_nodes;
};

/// The root node common to all graphs: solves the root system (L and its polynomial, then
/// solveTangentRoots) and spawns one record per root, the root in @p rootSlot, appended to node 2.
/// No record when L or the leading widened coefficient has a non-finite inverse or no root is real.
/// @p deflation (may be null) is the geometry's, see solveTangentRoots.
template <int N>
void solveRootNode(const RootSystem& system, int rootSlot, GraphRun<N>& run, const SpuriousRootDeflation* deflation);

/// Runs a graph on @p target: resets the queue and the node lists to the graph's node count, runs
/// the root node (graph.buildRootSystem) and the node steps (graph.runNodeSteps), then appends the
/// joint slots of every live record to @p output in record-index order.
///
/// A graph type provides: kRecordSize, kNodeCount, kRootSlot, kJointSlots (six slot numbers,
/// joints 1 to 6), `void buildRootSystem(const RawTarget&, RootSystem&) const` (the system comes
/// zeroed) and `void runNodeSteps(const RawTarget&, GraphRun<kRecordSize>&) const` (the steps after
/// the root, in the graph's order). std::out_of_range from the node lists (a node number outside
/// the node count, a malformed graph) propagates.
template <class Graph>
void runRawIkGraph(const Graph& graph, const Eigen::Matrix4d& target, SolutionQueue<Graph::kRecordSize>& queue,
                   NodeIndexWorkspace& nodes, std::vector<YaikSolution>& output,
                   const SpuriousRootDeflation* deflation = nullptr);

/// The raw solutions of @p target (in the graph's raw frame) in @p workspace.output: empties it,
/// reserves room for kListCapacity entries, then runs the graph. At most kListCapacity solutions,
/// unverified, in raw convention. The workspace may be reused for the next target. @p deflation
/// (SpuriousRootDeflation::findFor(graph), or null) only makes the root node cheaper.
template <class Graph>
void computeRawIk(const Graph& graph, const Eigen::Matrix4d& target, RawIkWorkspace<Graph::kRecordSize>& workspace,
                  const SpuriousRootDeflation* deflation = nullptr);

template <int N>
template <class Step>
void GraphRun<N>::visit(int32_t node, Step&& step)
{
    if (!m_nodes.hasEntries(node))
        return;
    const NodeIndexList& list = m_nodes.list(node);
    const int32_t count = list.count;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t index = list.items[static_cast<std::size_t>(k)];
        if (m_queue.isValid(index))
            step(index, m_queue.recordAt(index));
    }
}

template <int N>
void GraphRun<N>::branch(int32_t index, int slot, double copyValue, double ownValue, int32_t successor)
{
    appendIfPlaced(m_queue.pushCopy(index, slot, copyValue), successor);
    m_queue.recordAt(index)[static_cast<std::size_t>(slot)] = ownValue;
    m_nodes.append(successor, index);
}

template <int N>
void GraphRun<N>::fork(int32_t index, int slot, double copyValue, int32_t successor)
{
    appendIfPlaced(m_queue.pushCopy(index, slot, copyValue), successor);
}

template <int N>
void GraphRun<N>::forkBesideWristBranch(int32_t index, int slot, int32_t zeroSuccessor, int32_t halfTurnSuccessor)
{
    const CosSin angle = cosSin(index, slot);
    if (!(std::abs(angle.s) < kNearWristBranch))
        return;
    const bool nearZero = angle.c > 0.0;
    fork(index, slot, nearZero ? 0.0 : kPi, nearZero ? zeroSuccessor : halfTurnSuccessor);
}

template <int N>
void GraphRun<N>::spawn(int slot, double value, int32_t successor)
{
    RawSolution<N> record{};
    record[static_cast<std::size_t>(slot)] = value;
    appendIfPlaced(m_queue.push(record), successor);
}

template <int N>
void solveRootNode(const RootSystem& system, int rootSlot, GraphRun<N>& run, const SpuriousRootDeflation* deflation)
{
    TangentCoefficients coeffX2, coeffX1, coeffX0;
    if (!calcRootPolynomial(system, coeffX2, coeffX1, coeffX0))
        return;
    std::array<double, kMaxTangentRoots> angles;
    const int32_t count = solveTangentRoots(coeffX2, coeffX1, coeffX0, angles, deflation);
    for (int32_t i = 0; i < count; ++i)
        run.spawn(rootSlot, angles[static_cast<std::size_t>(i)], kFirstNodeAfterRoot);
}

template <class Graph>
void runRawIkGraph(const Graph& graph, const Eigen::Matrix4d& target, SolutionQueue<Graph::kRecordSize>& queue,
                   NodeIndexWorkspace& nodes, std::vector<YaikSolution>& output, const SpuriousRootDeflation* deflation)
{
    const RawTarget t(target);
    queue.reset();
    nodes.reset(Graph::kNodeCount);
    GraphRun<Graph::kRecordSize> run(queue, nodes);
    if (nodes.hasEntries(0)) {
        RootSystem system;
        system.setZero();
        graph.buildRootSystem(t, system);
        solveRootNode(system, Graph::kRootSlot, run, deflation);
    }
    graph.runNodeSteps(t, run);
    for (int32_t i = 0; i < queue.count(); ++i) {
        if (!queue.isValid(i))
            continue;
        const RawSolution<Graph::kRecordSize>& record = queue.recordAt(i);
        YaikSolution solution;
        for (std::size_t j = 0; j < solution.size(); ++j)
            solution[j] = record[static_cast<std::size_t>(Graph::kJointSlots[j])];
        output.push_back(solution);
    }
}

template <class Graph>
void computeRawIk(const Graph& graph, const Eigen::Matrix4d& target, RawIkWorkspace<Graph::kRecordSize>& workspace,
                  const SpuriousRootDeflation* deflation)
{
    workspace.output.clear();
    if (workspace.output.capacity() < static_cast<std::size_t>(kListCapacity))
        workspace.output.reserve(static_cast<std::size_t>(kListCapacity));
    runRawIkGraph(graph, target, workspace.queue, workspace.nodes, workspace.output, deflation);
}

} // namespace orvo::raw_ik
