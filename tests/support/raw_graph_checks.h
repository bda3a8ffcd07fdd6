#pragma once

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <Eigen/Core>
#include <gtest/gtest.h>
#include <kdl/chainiksolverpos_lma.hpp>

#include "generated_ik/chain_frame.h"
#include "generated_ik/raw/graph_execution.h"
#include "support/kdl_chains.h"
#include "support/random.h"
#include "support/tangent_polynomial.h"
#include "support/yaik_samples.h"

// Checks shared by the tests of the solver graphs (link the test with ${orocos_kdl_LIBRARIES}).
namespace orvo::test {

/// @p angle moved by whole turns into (−π, π] (finite input).
inline double wrapAngle(double angle)
{
    const double wrapped = std::remainder(angle, 2.0 * M_PI);
    return wrapped == -M_PI ? M_PI : wrapped;
}

/// The largest wrapped difference of two joint vectors; NaN when a difference is not finite, so
/// that no tolerance test passes it.
inline double wrappedDistance(const YaikSolution& a, const YaikSolution& b)
{
    double d = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double di = std::abs(wrapAngle(a[i] - b[i]));
        if (std::isnan(di))
            return di;
        d = std::max(d, di);
    }
    return d;
}

/// Raw solution plus the class's joint zero offsets.
template <class Solver>
YaikSolution toJoints(const YaikSolution& raw)
{
    YaikSolution q;
    for (size_t i = 0; i < q.size(); ++i)
        q[i] = raw[i] + Solver::kJointZeroOffsets[i];
    return q;
}

/// Robot joint values minus the class's joint zero offsets.
template <class Solver>
YaikSolution toRaw(const YaikSolution& q)
{
    YaikSolution raw;
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = q[i] - Solver::kJointZeroOffsets[i];
    return raw;
}

/// The candidates of @p raw (plus offsets) whose forward kinematics reproduces @p target (squared
/// Frobenius distance below @p gate), with wrapped duplicates (within 1e-6) counted once.
template <class Solver>
std::vector<YaikSolution> distinctVerifiedSolutions(const Solver& solver, const Eigen::Matrix4d& target,
                                                    const std::vector<YaikSolution>& raw, double gate = 1e-10)
{
    std::vector<YaikSolution> distinct;
    for (const YaikSolution& candidate : raw) {
        const YaikSolution q = toJoints<Solver>(candidate);
        bool finite = true;
        for (double v : q)
            finite = finite && std::isfinite(v);
        if (!finite || !((solver.computeFk(q) - target).squaredNorm() < gate))
            continue;
        bool known = false;
        for (const YaikSolution& d : distinct)
            known = known || wrappedDistance(d, q) <= 1e-6;
        if (!known)
            distinct.push_back(q);
    }
    return distinct;
}

/// Whether some candidate of @p raw plus the offsets equals @p q within @p tolerance (wrapped).
template <class Solver>
bool containsJoints(const std::vector<YaikSolution>& raw, const YaikSolution& q, double tolerance = 1e-6)
{
    for (const YaikSolution& candidate : raw)
        if (wrappedDistance(toJoints<Solver>(candidate), q) <= tolerance)
            return true;
    return false;
}

/// A 4x4 matrix of independent entries in [−extent, extent], bottom row included: not a rigid
/// transform, the kind of input the graphs must survive.
inline Eigen::Matrix4d randomMatrix(Random& random, double extent)
{
    Eigen::Matrix4d m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m(r, c) = random.uniform(-extent, extent);
    return m;
}

/// Joint values printed with full precision, for SCOPED_TRACE.
inline std::string describeJoints(const YaikSolution& q)
{
    std::ostringstream s;
    s.precision(17);
    for (double v : q)
        s << v << " ";
    return s.str();
}

/// A target matrix printed with full precision, for SCOPED_TRACE.
inline std::string describeTarget(const Eigen::Matrix4d& t)
{
    std::ostringstream s;
    s.precision(17);
    s << t.format(Eigen::IOFormat(Eigen::FullPrecision, Eigen::DontAlignCols, ", ", "; "));
    return s.str();
}

/// Residual check of a graph's root system: at FK(q) of @p count random q, the three coefficients,
/// evaluated at the raw joints (x = θ[xJoint], tα = θ[alphaJoint], tβ = θ[betaJoint], indices 0 to
/// 5 of joints 1 to 6), vanish relative to their terms.
template <class Solver, class Graph>
void expectRootResidualVanishes(const Solver& solver, const Graph& graph, int xJoint, int alphaJoint, int betaJoint,
                                unsigned seed, int count = 500)
{
    Random random(seed);
    for (int i = 0; i < count; ++i) {
        const YaikSolution q = randomJoints(random);
        SCOPED_TRACE(describeJoints(q));
        const YaikSolution raw = toRaw<Solver>(q);
        raw_ik::RootSystem system;
        system.setZero();
        graph.buildRootSystem(raw_ik::RawTarget(solver.toRawTarget(solver.computeFk(q))), system);
        raw_ik::TangentCoefficients x2, x1, x0;
        ASSERT_TRUE(raw_ik::calcRootPolynomial(system, x2, x1, x0));
        EXPECT_LT(relativeRootResidual(x2, x1, x0, raw[static_cast<size_t>(xJoint)], raw[static_cast<size_t>(alphaJoint)],
                                       raw[static_cast<size_t>(betaJoint)]),
                  1e-9);
    }
}

/// The raw solutions of a base-frame target.
template <class Solver>
const std::vector<YaikSolution>& rawSolutionsOf(const Solver& solver, const Eigen::Matrix4d& target,
                                                raw_ik::RawIkWorkspace<Solver::kRawRecordSize>& workspace)
{
    solver.computeRawIk(solver.toRawTarget(target), workspace);
    return workspace.output;
}

/// What a round trip over random joint vectors found.
struct RoundTripCounts
{
    int trials = 0;
    int exact = 0; ///< poses with a candidate within 1e-6 of q (wrapped)
    int eight = 0; ///< poses with exactly 8 distinct verified solutions
};

/// Round trip over @p trials random q: every pose has a candidate within 1e-3 of q (wrapped) that
/// passes the verification gate of the solver classes (squared pose error below 1e-6), and at most
/// 16 distinct verified solutions. Near a singular configuration two roots come close and the
/// eigenvalues lose accuracy, so only most poses reach 1e-6: the counts tell how many.
template <class Solver>
RoundTripCounts expectRoundTrip(const Solver& solver, unsigned seed, int trials)
{
    Random random(seed);
    auto workspace = std::make_unique<raw_ik::RawIkWorkspace<Solver::kRawRecordSize>>();
    RoundTripCounts counts;
    counts.trials = trials;
    for (int i = 0; i < trials; ++i) {
        const YaikSolution q = randomJoints(random);
        SCOPED_TRACE(describeJoints(q));
        const Eigen::Matrix4d target = solver.computeFk(q);
        const auto& raw = rawSolutionsOf(solver, target, *workspace);
        double closest = std::numeric_limits<double>::infinity();
        for (const YaikSolution& candidate : raw) {
            const YaikSolution joints = toJoints<Solver>(candidate);
            const double distance = wrappedDistance(joints, q);
            if (distance < closest && (solver.computeFk(joints) - target).squaredNorm() < 1e-6)
                closest = distance;
        }
        EXPECT_LE(closest, 1e-3);
        counts.exact += closest <= 1e-6 ? 1 : 0;
        const size_t distinct = distinctVerifiedSolutions(solver, target, raw).size();
        EXPECT_LE(distinct, 16u);
        counts.eight += distinct == 8 ? 1 : 0;
    }
    return counts;
}

/// Completeness against a numerical solver: every solution KDL's LMA solver reaches from random
/// seeds (and that reproduces the target to 1e-8) is among the graph's verified solutions.
template <class Solver>
void expectNumericalSolutionsListed(const Solver& solver, const KDL::Chain& chain, unsigned seed, int poses = 8,
                                    int seedsPerPose = 60)
{
    KDL::ChainIkSolverPos_LMA numerical(chain, 1e-10, 200);
    Random random(seed);
    auto workspace = std::make_unique<raw_ik::RawIkWorkspace<Solver::kRawRecordSize>>();
    int converged = 0;
    for (int pose = 0; pose < poses; ++pose) {
        const YaikSolution q = randomJoints(random);
        SCOPED_TRACE(describeJoints(q));
        const Eigen::Matrix4d target = solver.computeFk(q);
        const auto solutions = distinctVerifiedSolutions(solver, target, rawSolutionsOf(solver, target, *workspace));
        for (int k = 0; k < seedsPerPose; ++k) {
            KDL::JntArray found(6);
            if (numerical.CartToJnt(toKdlJoints(randomJoints(random)), toKdlFrame(target), found) < 0)
                continue;
            const YaikSolution s = fromKdlJoints(found);
            if (!((solver.computeFk(s) - target).squaredNorm() < 1e-16))
                continue;
            ++converged;
            bool listed = false;
            for (const YaikSolution& known : solutions)
                listed = listed || wrappedDistance(known, s) < 1e-6;
            EXPECT_TRUE(listed) << describeJoints(s);
        }
    }
    EXPECT_GT(converged, poses * 4);
}

/// 1000 seeded arbitrary 4x4 matrices (some with NaN or infinity): no exception, at most 128 outputs.
template <class Solver>
void expectArbitraryMatricesSafe(const Solver& solver, unsigned seed)
{
    Random random(seed);
    auto workspace = std::make_unique<raw_ik::RawIkWorkspace<Solver::kRawRecordSize>>();
    for (int i = 0; i < 1000; ++i) {
        Eigen::Matrix4d target = randomMatrix(random, i % 2 == 0 ? 1.0 : 3.0);
        if (i % 100 == 7)
            target(i % 3, (i / 3) % 4) = i % 200 == 7 ? std::numeric_limits<double>::quiet_NaN()
                                                      : std::numeric_limits<double>::infinity();
        SCOPED_TRACE(describeTarget(target));
        ASSERT_NO_THROW(solver.computeRawIk(target, *workspace));
        EXPECT_LE(workspace->output.size(), 128u);
    }
}

/// A workspace used for one target and then another gives the second's output as a fresh one does.
template <class Solver>
void expectWorkspaceReuseIsClean(const Solver& solver, unsigned seed)
{
    Random random(seed);
    auto reused = std::make_unique<raw_ik::RawIkWorkspace<Solver::kRawRecordSize>>();
    for (int i = 0; i < 20; ++i) {
        const Eigen::Matrix4d first = solver.toRawTarget(solver.computeFk(randomJoints(random)));
        const Eigen::Matrix4d second = solver.toRawTarget(solver.computeFk(randomJoints(random)));
        solver.computeRawIk(first, *reused);
        solver.computeRawIk(second, *reused);
        auto fresh = std::make_unique<raw_ik::RawIkWorkspace<Solver::kRawRecordSize>>();
        solver.computeRawIk(second, *fresh);
        EXPECT_EQ(reused->output, fresh->output);
    }
}

} // namespace orvo::test
