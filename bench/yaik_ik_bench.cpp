/*
 * Times the closed-form solveIk of several sample geometries against KDL's numerical LMA solver on
 * the same targets. Targets holds the poses and seeds of one geometry and is built once by
 * targetsOf(), for use by both benchmark templates; only the numerical one reads the seeds. Each
 * geometry is registered twice, under "solveIk/" and "kdlLma/" followed by a common name.
 * RatioReporter splits the names at the slash while the runs are reported and, once all are done,
 * pairs the times by that common name.
 */
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <kdl/chainiksolverpos_lma.hpp>

#include "support/kdl_chains.h"
#include "support/random.h"
#include "support/yaik_samples.h"

namespace orvo {
namespace {

// Reachable targets of a sample geometry and seeds near their answers (each joint off by up to
// 0.05 rad), from the seed the tests use.
template <class Sample>
struct Targets
{
    Targets()
    {
        test::Random random(81);
        for (int i = 0; i < 64; ++i) {
            const YaikSolution q = test::randomJoints(random);
            // Targets come from the solver's own FK, so each has at least the solution q.
            targets.push_back(solver.computeFk(q));
            YaikSolution seed = q;
            for (double& v : seed)
                v += random.uniform(-0.05, 0.05);
            seeds.push_back(test::toKdlJoints(seed));
        }
    }

    const typename Sample::Solver solver = Sample::create();
    std::vector<Eigen::Matrix4d> targets;
    std::vector<KDL::JntArray> seeds;
};

// Each Sample type gets its own static instance, built before the timed loop of whichever
// benchmark asks first.
template <class Sample>
const Targets<Sample>& targetsOf()
{
    static const Targets<Sample> instance;
    return instance;
}

template <class Sample>
void solveIk(benchmark::State& state)
{
    const Targets<Sample>& t = targetsOf<Sample>();
    size_t i = 0;
    for (auto _ : state) {
        const auto solutions = t.solver.solveIk(t.targets[i++ % t.targets.size()]);
        benchmark::DoNotOptimize(solutions.data());
    }
}

// The type that Sample::links() returns selects the chain builder; a sample with another link type
// needs its own overload here.
KDL::Chain kdlChainOf(const OffsetWristLinks& links) { return test::offsetWristKdlChain(links); }
KDL::Chain kdlChainOf(const PaintingSixAxisLinks& links) { return test::paintingSixAxisKdlChain(links); }

template <class Sample>
void kdlLma(benchmark::State& state)
{
    const Targets<Sample>& t = targetsOf<Sample>();
    const KDL::Chain chain = kdlChainOf(Sample::links());
    // eps 1e-10: the accuracy every solveIk solution has.
    KDL::ChainIkSolverPos_LMA numerical(chain, 1e-10);
    KDL::JntArray result(6);
    size_t i = 0;
    int64_t failures = 0;
    for (auto _ : state) {
        const size_t k = i++ % t.targets.size();
        const int status = numerical.CartToJnt(t.seeds[k], test::toKdlFrame(t.targets[k]), result);
        // A negative status means that no solution was reached within the solver's limits.
        failures += status < 0 ? 1 : 0;
        benchmark::DoNotOptimize(result.data.data());
    }
    // kAvgIterations divides by the iteration count, so 3 failures in 300 iterations show as 0.01.
    state.counters["failures"] = benchmark::Counter(static_cast<double>(failures), benchmark::Counter::kAvgIterations);
}

// The part after the slash must be spelled alike in both lines of a pair, or the geometry drops
// out of the ratios.
BENCHMARK_TEMPLATE(solveIk, test::AbbCrb15000Sample)->Name("solveIk/AbbCrb15000");
BENCHMARK_TEMPLATE(kdlLma, test::AbbCrb15000Sample)->Name("kdlLma/AbbCrb15000");
BENCHMARK_TEMPLATE(solveIk, test::AbbCrbSample)->Name("solveIk/AbbCrb");
BENCHMARK_TEMPLATE(kdlLma, test::AbbCrbSample)->Name("kdlLma/AbbCrb");
BENCHMARK_TEMPLATE(solveIk, test::DensoCVR038Sample)->Name("solveIk/DensoCVR038");
BENCHMARK_TEMPLATE(kdlLma, test::DensoCVR038Sample)->Name("kdlLma/DensoCVR038");
BENCHMARK_TEMPLATE(solveIk, test::YaskawaHC10Sample)->Name("solveIk/YaskawaHC10");
BENCHMARK_TEMPLATE(kdlLma, test::YaskawaHC10Sample)->Name("kdlLma/YaskawaHC10");
BENCHMARK_TEMPLATE(solveIk, test::DensoPro1300Sample)->Name("solveIk/DensoPro1300");
BENCHMARK_TEMPLATE(kdlLma, test::DensoPro1300Sample)->Name("kdlLma/DensoPro1300");
BENCHMARK_TEMPLATE(solveIk, test::RokaeSR3Sample)->Name("solveIk/RokaeSR3");
BENCHMARK_TEMPLATE(kdlLma, test::RokaeSR3Sample)->Name("kdlLma/RokaeSR3");
BENCHMARK_TEMPLATE(solveIk, test::RokaeSR4Sample)->Name("solveIk/RokaeSR4");
BENCHMARK_TEMPLATE(kdlLma, test::RokaeSR4Sample)->Name("kdlLma/RokaeSR4");
BENCHMARK_TEMPLATE(solveIk, test::PaintingSixAxisSample)->Name("solveIk/PaintingSixAxis");
BENCHMARK_TEMPLATE(kdlLma, test::PaintingSixAxisSample)->Name("kdlLma/PaintingSixAxis");

// Prints, after the usual table, how many times faster the whole verified IK of a class is than
// one numerical solution from a nearby seed, by CPU time (the build machine is shared).
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // Aggregates such as mean or stddev are skipped, since they would overwrite the
            // measured time under another key or name. With repetitions, the last one stays.
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            const std::string name = run.benchmark_name();
            // For "solveIk/AbbCrb" the slash is at 7: the first seven characters select the map
            // and "AbbCrb" becomes the key.
            const auto slash = name.find('/');
            (name.compare(0, slash, "solveIk") == 0 ? m_solveIk : m_lma)[name.substr(slash + 1)] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // A geometry whose numerical run was filtered out has no partner in m_lma and is left out.
    // Both times use the same unit, so it cancels: 60 against 5 prints 12.00.
    void printRatios() const
    {
        for (const auto& [geometry, time] : m_solveIk) {
            const auto lma = m_lma.find(geometry);
            if (lma != m_lma.end() && time > 0.0)
                std::printf("%-16s KDL LMA / solveIk = %.2f (goal: at least 3)\n", geometry.c_str(), lma->second / time);
        }
    }

private:
    std::map<std::string, double> m_solveIk;
    std::map<std::string, double> m_lma;
};

} // namespace
} // namespace orvo

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    orvo::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Must follow the run, which fills the reporter's maps.
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
