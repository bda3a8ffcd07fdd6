/*
 * Checks that solving a root polynomial without its spurious roots still yields the real roots
 * that inverse kinematics needs. For each arm geometry one deflation is found from the graph alone
 * and reused over 200 random poses. Each pose goes through forward kinematics to a raw target, is
 * solved with and without the deflation, and the two root lists are compared with each other and
 * with the joint angle that made the pose. The last test covers the inactive state, for samples
 * that give no deflation and for a default-constructed one.
 */
#include "generated_ik/raw/spurious_root_deflation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "generated_ik/raw/abb_crb15000_graph.h"
#include "generated_ik/raw/abb_crb_graph.h"
#include "generated_ik/raw/denso_cvr038_graph.h"
#include "generated_ik/raw/denso_pro1300_graph.h"
#include "generated_ik/raw/yaskawa_hc10_graph.h"
#include "support/raw_graph_probes.h"
#include "support/tangent_polynomial.h"

namespace orvo::raw_ik {
namespace {

// The real roots of the root polynomial of @p graph at @p rawTarget, with or without @p deflation,
// sorted.
template <class Graph>
std::vector<double> realRoots(const Graph& graph, const Eigen::Matrix4d& rawTarget, const SpuriousRootDeflation* deflation)
{
    // Cleared before the build, so any entry that the graph does not write is zero rather than
    // indeterminate.
    RootSystem system;
    system.setZero();
    graph.buildRootSystem(RawTarget(rawTarget), system);
    TangentCoefficients x2, x1, x0;
    // The empty list cannot pass for agreement: two empty lists have equal sizes, but their
    // nearest distance is infinite and fails the caller's bound.
    if (!calcRootPolynomial(system, x2, x1, x0))
        return {};
    std::array<double, kMaxTangentRoots> angles;
    const int32_t count = solveTangentRoots(x2, x1, x0, angles, deflation);
    // Only the first count angles are roots; the rest of the array was never set here and must not
    // be read.
    std::vector<double> roots(angles.begin(), angles.begin() + count);
    std::sort(roots.begin(), roots.end());
    return roots;
}

// The distance of the root nearest to @p root.
double nearestDistance(const std::vector<double>& roots, double root)
{
    double nearest = std::numeric_limits<double>::infinity();
    // The remainder takes the difference round the circle: roots at 3.1415 and -3.1415 are about
    // 1.9e-4 apart, not 6.283.
    for (double r : roots)
        nearest = std::min(nearest, std::abs(std::remainder(r - root, 2.0 * M_PI)));
    return nearest;
}

// Over random reachable targets the deflated problem finds as many real roots as the full one and
// the pose's own root as accurately: to about 1e-12 where the root is simple, to about 1e-7 beside
// a near-double root for either problem. Every geometry has its spurious roots in a subspace of
// @p monomials dimensions.
template <class Sample, class Graph>
void expectSameRealRoots(const Graph& graph, int monomials)
{
    using Solver = typename Sample::Solver;
    // No target enters the search, so this one deflation has to hold for every pose below, also
    // where the spurious roots move with the target.
    const SpuriousRootDeflation deflation = SpuriousRootDeflation::findFor(graph);
    // A failed ASSERT leaves only this helper, so the geometries after it in the test still run.
    ASSERT_TRUE(deflation.isActive());
    EXPECT_EQ(deflation.spuriousMonomials(), monomials);
    const auto solver = Sample::create();
    test::Random random(97);
    for (int i = 0; i < 200; ++i) {
        const YaikSolution q = test::randomJoints(random);
        const Eigen::Matrix4d rawTarget = solver.toRawTarget(solver.computeFk(q));
        // The polynomial is in a raw joint angle, so q is converted to raw joints before its root
        // joint is picked.
        const double root = test::toRaw<Solver>(q)[Solver::kRawRootJoint];
        SCOPED_TRACE(i);
        const std::vector<double> full = realRoots(graph, rawTarget, nullptr);
        const std::vector<double> deflated = realRoots(graph, rawTarget, &deflation);
        EXPECT_EQ(deflated.size(), full.size());
        // The full problem is the yardstick: if it misses the pose's root, the pose says nothing
        // about the deflation and the run ends. The bound of 1e-6 leaves room for the 1e-7 error
        // beside a near-double root.
        ASSERT_LE(nearestDistance(full, root), 1e-6);
        EXPECT_LE(nearestDistance(deflated, root), 1e-6);
    }
}

// Each geometry has its own block so that its trace label ends before the next begins. The last
// argument is the dimension that the search must find, so a deflation that removes too few or too
// many monomials fails even if the real roots agree.
TEST(SpuriousRootDeflation, KeepsTheRealRootsOfEveryGeometry)
{
    {
        SCOPED_TRACE("HC10");
        const OffsetWristLinks l = test::YaskawaHC10Sample::links();
        expectSameRealRoots<test::YaskawaHC10Sample>(YaskawaHC10Graph{l.c2, l.c3, l.y5, l.c4}, 4);
    }
    {
        SCOPED_TRACE("Pro1300");
        const OffsetWristLinks l = test::DensoPro1300Sample::links();
        expectSameRealRoots<test::DensoPro1300Sample>(DensoPro1300Graph{l.c2, l.b, l.c3, l.y5, l.c4}, 4);
    }
    {
        SCOPED_TRACE("painting");
        expectSameRealRoots<test::PaintingSixAxisSample>(test::paintingGraphOf(test::PaintingSixAxisSample::links()), 4);
    }
    // Their spurious roots move with the target, at tβ = ±i (ABB) or tα = ±i (CVR038, Rokae).
    {
        SCOPED_TRACE("CRB");
        const OffsetWristLinks l = test::AbbCrbSample::links();
        expectSameRealRoots<test::AbbCrbSample>(AbbCrbGraph{l.c2, l.a2, l.zF, l.c3, l.c4}, 8);
    }
    {
        SCOPED_TRACE("CRB 15000");
        const OffsetWristLinks l = test::AbbCrb15000Sample::links();
        expectSameRealRoots<test::AbbCrb15000Sample>(AbbCrb15000Graph{l.a1, l.c2, l.a2, l.zF, l.c3, l.c4}, 8);
    }
    {
        SCOPED_TRACE("CVR038");
        const OffsetWristLinks l = test::DensoCVR038Sample::links();
        expectSameRealRoots<test::DensoCVR038Sample>(DensoCVR038Graph{l.c2, l.a2, l.b, l.c3, l.y5, l.c4}, 6);
    }
    {
        SCOPED_TRACE("SR3");
        expectSameRealRoots<test::RokaeSR3Sample>(test::rokaeSRGraphOf<test::RokaeSR3Sample>(kRokaeSR3Tilt), 6);
    }
    {
        SCOPED_TRACE("SR4");
        expectSameRealRoots<test::RokaeSR4Sample>(test::rokaeSRGraphOf<test::RokaeSR4Sample>(kRokaeSR4Tilt), 6);
    }
}

TEST(SpuriousRootDeflation, IsNotFoundWithoutSharedRootsOrForBrokenSamples)
{
    test::Random random(5);
    std::array<TangentPolynomial, 3> samples;
    for (TangentPolynomial& sample : samples) {
        // Each real pair keeps one fixed root (0.7, 0.1 or -2.0) and draws the other anew per
        // sample; the complex pairs draw their second argument.
        const auto p = test::makeTangentPolynomial({test::realRoots(-1.0 + random.uniform(0, 0.5), 0.7),
                                                    test::complexRoots(0.2, random.uniform(0.5, 1.0)),
                                                    test::realRoots(0.1, random.uniform(1.0, 2.0)),
                                                    test::complexRoots(-0.4, random.uniform(0.2, 0.4)),
                                                    test::realRoots(-2.0, random.uniform(-0.5, 0.0)),
                                                    test::complexRoots(1.1, random.uniform(0.1, 0.3))},
                                                   random);
        sample = {p.coeffX2, p.coeffX1, p.coeffX0};
    }
    EXPECT_FALSE(SpuriousRootDeflation::find(samples).isActive());
    // Only the x² coefficient of the second sample turns NaN: one broken sample out of three must
    // not lead to an active deflation.
    samples[1][0].setConstant(std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(SpuriousRootDeflation::find(samples).isActive());
    EXPECT_FALSE(SpuriousRootDeflation().isActive());
}

} // namespace
} // namespace orvo::raw_ik
