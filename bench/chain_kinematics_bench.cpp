// Forward kinematics and the hybrid Jacobian of rigid-body chains (six and seven joints) against KDL's
// recursive solvers on the same geometry in KDL's fastest form (RotX/RotY/RotZ joints). Prints the
// ratios of the times and the heap allocations of a cache refill at the end.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <kdl/chainfksolverpos_recursive.hpp>
#include <kdl/chainjnttojacsolver.hpp>

#include <orvo/manipulator.h>
#include <orvo/rigid_body_chain.h>

#include "support/test_chains.h"
#include "support/test_manipulators.h"

namespace {

// Being program-wide, the counter also sees what the benchmark library and KDL allocate, so a
// reader takes the difference of two loads around its own loop. It is atomic because operator new
// may run on several threads at once.
std::atomic<long> g_allocations{0};

} // namespace

// Counts heap allocations, so that the benchmark can show that a refill allocates nothing.
void* operator new(std::size_t size)
{
    ++g_allocations;
    // malloc(0) may return null, which would look like a failure here, so a request for zero bytes
    // asks for one.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// Memory now comes from malloc, so both forms of delete have to be replaced together with new and
// hand it to free.
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace orvo {
namespace {

using kinematics::Isometry;
using kinematics::PositionVector;

constexpr int kConfigurations = 256;

// One robot in the three forms that the benchmarks need. The members are initialized in the order
// of their declaration, and chain, manipulator and kdl each read an earlier one, so that order
// must stay.
struct Setup
{
    // A joint count other than 6 gives the seven-joint chain.
    explicit Setup(int joints)
        : specs(joints == 6 ? test::sixJointSpecs() : test::sevenJointSpecs())
        , chain(test::makeChain(specs))
        , manipulator(test::makeManipulator(chain, -M_PI, M_PI))
        , kdl(test::makeKdlChain(specs, chain.rigidFrame(0).transform))
    {
        // The fixed seed gives the same configurations on every run, which keeps the times
        // comparable.
        std::mt19937 generator(42);
        for (int i = 0; i < kConfigurations; ++i) {
            q.push_back(chain.getRandomConfiguration(generator));
            // q, jps and kdlQ hold the same configuration at the same index, so each solver is
            // timed on the same inputs.
            jps.emplace_back(q.back().data(), q.back().data() + q.back().size());
            kdlQ.push_back(test::toKdl(q.back()));
        }
    }

    std::vector<test::BodySpec> specs;
    kinematics::RigidBodyChain chain;
    std::shared_ptr<const kinematics::Manipulator> manipulator;
    KDL::Chain kdl;
    std::vector<PositionVector> q;
    std::vector<Jps> jps;
    std::vector<KDL::JntArray> kdlQ;
};

// The first call builds both setups, whichever is asked for. The benchmarks call this before their
// timed loop, so the construction is not measured.
const Setup& setup(int joints)
{
    static const Setup six(6), seven(7);
    return joints == 6 ? six : seven;
}

void BM_ChainFk(benchmark::State& state)
{
    const Setup& s = setup(int(state.range(0)));
    // The KDL chain was built with the transform of this same frame, so both sides compute the
    // pose of the same point.
    const kinematics::RigidBodyFrame& tool = s.chain.rigidFrame(0);
    size_t i = 0;
    for (auto _ : state) {
        Isometry pose = s.chain.calcPoseInWorldFrame(s.q[i++ % kConfigurations], tool, nullptr);
        // Without this the compiler could drop the computation, because nothing else reads the
        // pose.
        benchmark::DoNotOptimize(pose);
    }
}
BENCHMARK(BM_ChainFk)->Arg(6)->Arg(7);

void BM_ManipulatorFk(benchmark::State& state)
{
    const Setup& s = setup(int(state.range(0)));
    size_t i = 0;
    for (auto _ : state) {
        Isometry pose = s.manipulator->calcFlangeFk(s.jps[i++ % kConfigurations]);
        benchmark::DoNotOptimize(pose);
    }
}
BENCHMARK(BM_ManipulatorFk)->Arg(6)->Arg(7);

void BM_KdlFk(benchmark::State& state)
{
    const Setup& s = setup(int(state.range(0)));
    KDL::ChainFkSolverPos_recursive solver(s.kdl);
    KDL::Frame frame;
    size_t i = 0;
    for (auto _ : state) {
        solver.JntToCart(s.kdlQ[i++ % kConfigurations], frame);
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(BM_KdlFk)->Arg(6)->Arg(7);

void BM_ChainJacobian(benchmark::State& state)
{
    const Setup& s = setup(int(state.range(0)));
    const kinematics::RigidBodyFrame& tool = s.chain.rigidFrame(0);
    // The cache and the Jacobian are created before the allocation count is read, so only what the
    // loop itself allocates is reported.
    kinematics::KinematicsCache cache = s.chain.makeKinematicsCache();
    kinematics::TwistJacobian jacobian(6, Eigen::Index(s.chain.nq()));
    size_t i = 0;
    const long before = g_allocations.load();
    for (auto _ : state) {
        // The order matters: the cache takes the new configuration, doKinematics works on it, and
        // the Jacobian is then read from the cache. All three steps are timed, since KDL's
        // JntToJac also starts from bare joint angles.
        cache.initialize(s.q[i++ % kConfigurations]);
        s.chain.doKinematics(cache, false);
        s.chain.calcAngularTranslationalVelocityInWorldFrameJacobian(cache, tool, &jacobian);
        benchmark::DoNotOptimize(jacobian.data());
    }
    // The average per iteration: 2000 allocations in 1000 iterations would give 2, and a loop that
    // allocates nothing gives 0.
    state.counters["allocations"] = double(g_allocations.load() - before) / double(state.iterations());
}
BENCHMARK(BM_ChainJacobian)->Arg(6)->Arg(7);

void BM_KdlJacobian(benchmark::State& state)
{
    const Setup& s = setup(int(state.range(0)));
    KDL::ChainJntToJacSolver solver(s.kdl);
    // KDL requires as many columns as the chain has joints, so the size is fixed here, outside the
    // loop.
    KDL::Jacobian jacobian(s.kdl.getNrOfJoints());
    size_t i = 0;
    for (auto _ : state) {
        solver.JntToJac(s.kdlQ[i++ % kConfigurations], jacobian);
        benchmark::DoNotOptimize(jacobian.data.data());
    }
}
BENCHMARK(BM_KdlJacobian)->Arg(6)->Arg(7);

/// The console report, remembering each benchmark's time for the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // With repetitions, the mean comes after the single runs under the same run name and
            // replaces their time. Other aggregates, such as the median or the deviation, are left
            // out.
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "mean") {
                m_times[run.run_name.str()] = run.GetAdjustedRealTime();
                const auto allocations = run.counters.find("allocations");
                if (allocations != run.counters.end())
                    m_allocations[run.run_name.str()] = allocations->second;
            }
        }
        // The base class still has to print the usual table.
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const
    {
        for (const char* joints : {"6", "7"}) {
            ratio("BM_ChainFk", "BM_KdlFk", joints, 0.7);
            ratio("BM_ManipulatorFk", "BM_KdlFk", joints, 0.7);
            ratio("BM_ChainJacobian", "BM_KdlJacobian", joints, 0.5);
            const auto a = m_allocations.find(std::string("BM_ChainJacobian/") + joints);
            if (a != m_allocations.end())
                std::printf("%sR cache refill: %.3f heap allocations per call (0 expected)\n", joints, a->second);
        }
    }

private:
    // Looks up names such as "BM_ChainFk/6". A pair of which one half did not run, for example
    // because of a filter, prints nothing. With 140 ns against 200 ns it prints 0.70x; the goal is
    // only printed, not enforced.
    void ratio(const std::string& ours, const std::string& kdl, const std::string& joints, double goal) const
    {
        const auto a = m_times.find(ours + "/" + joints), b = m_times.find(kdl + "/" + joints);
        if (a != m_times.end() && b != m_times.end() && b->second > 0.0)
            std::printf("%sR %s / %s: %.2fx (goal at most %.1fx)\n", joints.c_str(), ours.c_str(), kdl.c_str(), a->second / b->second, goal);
    }

    std::map<std::string, double> m_times;
    std::map<std::string, double> m_allocations;
};

} // namespace
} // namespace orvo

int main(int argc, char** argv)
{
    // Initialize removes the flags it knows from argv, so whatever is left afterwards is reported
    // as unrecognized and ends the program before anything runs.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    orvo::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
