/*
 * Times the raw IK of the generated solvers, and for the HC10 geometry also the root solving on
 * its own. Targets come from forward kinematics of random joints, so each has at least one
 * solution, and are converted to raw targets before timing. For the root solver the polynomial
 * coefficients are prepared in advance too, so its loop measures nothing else. Targets and solvers
 * live in function-local statics, which are built once and reused when the library calls a
 * benchmark function again with another iteration count.
 */
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "generated_ik/raw/yaskawa_hc10_graph.h"
#include "support/random.h"
#include "support/yaik_samples.h"

namespace orvo {
namespace {

// Reachable solver-frame targets of the sample HC10 geometry, from the seed the tests use.
struct Hc10Targets
{
    // The body already uses the solver, which works because default member initializers run before
    // it. Coefficients are stored in target order, so entry i belongs to raw target i.
    Hc10Targets()
    {
        test::Random random(52);
        for (int i = 0; i < 256; ++i)
            rawTargets.push_back(solver.toRawTarget(solver.computeFk(test::randomJoints(random))));
        const OffsetWristLinks l = test::YaskawaHC10Sample::links();
        const raw_ik::YaskawaHC10Graph graph{l.c2, l.c3, l.y5, l.c4};
        for (const Eigen::Matrix4d& target : rawTargets) {
            raw_ik::RootSystem system;
            system.setZero();
            graph.buildRootSystem(raw_ik::RawTarget(target), system);
            Coefficients c;
            raw_ik::calcRootPolynomial(system, c.x2, c.x1, c.x0);
            coefficients.push_back(c);
        }
    }

    struct Coefficients
    {
        raw_ik::TangentCoefficients x2, x1, x0;
    };

    const YaikOffsetWristYaskawaHC10 solver = test::YaskawaHC10Sample::create();
    std::vector<Eigen::Matrix4d> rawTargets;
    std::vector<Coefficients> coefficients;
};

// Shared by both HC10 benchmarks and built by whichever runs first, outside its timed loop.
const Hc10Targets& targets()
{
    static const Hc10Targets instance;
    return instance;
}

void computeRawIkHc10(benchmark::State& state)
{
    const Hc10Targets& t = targets();
    // Allocated once and reused for all iterations, so no allocation of the workspace is timed.
    auto workspace = std::make_unique<raw_ik::RawIkWorkspace<7>>();
    size_t i = 0;
    for (auto _ : state) {
        t.solver.computeRawIk(t.rawTargets[i++ % t.rawTargets.size()], *workspace);
        benchmark::DoNotOptimize(workspace->output.data());
    }
}
BENCHMARK(computeRawIkHc10);

// The root solver's share of a run: widening, inverse, companion matrix and the 24x24 eigenvalues.
void solveTangentRootsHc10(benchmark::State& state)
{
    const Hc10Targets& t = targets();
    std::array<double, raw_ik::kMaxTangentRoots> angles;
    size_t i = 0;
    for (auto _ : state) {
        const auto& c = t.coefficients[i++ % t.coefficients.size()];
        // Both the returned value and the angle buffer are kept alive; otherwise the optimizer
        // could drop the work behind them.
        benchmark::DoNotOptimize(raw_ik::solveTangentRoots(c.x2, c.x1, c.x0, angles));
        benchmark::DoNotOptimize(angles.data());
    }
}
BENCHMARK(solveTangentRootsHc10);

// computeRawIk of each of the eight geometries over 256 reachable targets from one fixed seed.
template <class Sample>
void computeRawIkOf(benchmark::State& state)
{
    using Solver = typename Sample::Solver;
    // Each instantiation has its own solver and targets. The solver must come first, since the
    // initializer of the targets uses it; being static, it needs no capture.
    static const Solver solver = Sample::create();
    static const std::vector<Eigen::Matrix4d> rawTargets = [] {
        // Restarting from the same seed gives each geometry the same joint draws.
        test::Random random(52);
        std::vector<Eigen::Matrix4d> targets;
        for (int i = 0; i < 256; ++i)
            targets.push_back(solver.toRawTarget(solver.computeFk(test::randomJoints(random))));
        return targets;
    }();
    auto workspace = std::make_unique<raw_ik::RawIkWorkspace<Solver::kRawRecordSize>>();
    size_t i = 0;
    for (auto _ : state) {
        solver.computeRawIk(rawTargets[i++ % rawTargets.size()], *workspace);
        benchmark::DoNotOptimize(workspace->output.data());
    }
}
BENCHMARK_TEMPLATE(computeRawIkOf, test::AbbCrb15000Sample);
BENCHMARK_TEMPLATE(computeRawIkOf, test::AbbCrbSample);
BENCHMARK_TEMPLATE(computeRawIkOf, test::DensoCVR038Sample);
BENCHMARK_TEMPLATE(computeRawIkOf, test::DensoPro1300Sample);
BENCHMARK_TEMPLATE(computeRawIkOf, test::RokaeSR3Sample);
BENCHMARK_TEMPLATE(computeRawIkOf, test::RokaeSR4Sample);
BENCHMARK_TEMPLATE(computeRawIkOf, test::YaskawaHC10Sample);
BENCHMARK_TEMPLATE(computeRawIkOf, test::PaintingSixAxisSample);

} // namespace
} // namespace orvo

BENCHMARK_MAIN();
