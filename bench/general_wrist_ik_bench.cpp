// Closed-form IK of the general spherical wrist (kind 14, a lateral J3 offset) and of the five-axis arm
// (kind 12) against KDL's numerical ChainIkSolverPos_LMA from a nearby seed, on the same geometry and the
// same targets. Prints, per robot, the ratio of their times per pose.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <kdl/chainiksolverpos_lma.hpp>
#include <kdl/jntarray.hpp>

#include <orvo/robot_kinematics.h>
#include <orvo_app_util/error_desc.h>

#include "support/kdl_chain.h"
#include "support/random.h"
#include "support/sample_robots.h"
#include "recorded_times.h"

namespace {

using namespace orvo;

// Both benchmarks step through the same poses in the same order and start over at the end, so
// their averages cover the same work.
constexpr size_t kPoseCount = 512;
/// Seeds of the numerical solver lie this far from the answer in every joint [rad].
constexpr double kSeedOffset = 0.2;

// Each name serves as the robot to load, as the suffix of the benchmark names and as the key for
// the ratios.
const std::vector<std::string> kTypes{"staubli_tx2_60", "generic_five_axis"};

// targets[i] and seeds[i] belong together and both have kPoseCount entries.
struct Problem
{
    std::unique_ptr<RobotKinematics> model;
    std::vector<Pose> targets;
    std::vector<Jps> seeds;
    KDL::Chain chain;
};

// Builds the problem of a robot on its first use and returns the stored one afterwards. Later
// insertions do not move the elements of a std::map, so callers may keep the reference.
const Problem& problem(const std::string& type)
{
    static std::map<std::string, Problem> problems;
    auto found = problems.find(type);
    if (found != problems.end())
        return found->second;
    Problem p;
    ErrorDesc error;
    p.model.reset(RobotKinematics::create(type, error));
    if (!p.model) {
        std::fprintf(stderr, "cannot load the sample robot %s: %s\n", type.c_str(), qPrintable(error.title));
        std::exit(1);
    }
    const uint8_t dof = p.model->dof();
    const Jps zero(dof);
    // The flange is fixed to the last joint, so its offset can be taken at any configuration; zero
    // is the simplest. The inverse cancels the pose of the joint: with the joint at z = 1.00 m and
    // the flange at 1.08 m, equally oriented, 0.08 m along z remains.
    const Pose flangeInLastJoint = p.model->calcTransformOfJoints(zero).at(dof - 1u).inverse() * p.model->calcFlangeFk(zero);
    p.chain = test::toKdlChain(p.model->joints(), p.model->basePoseInRobotFrame(), flangeInLastJoint);
    test::Random random(41023);
    while (p.targets.size() < kPoseCount) {
        const Jps q = test::drawJpsInLimits(*p.model, random);
        Jps seed = q;
        // The seed is not clamped after the shift, so it can end up to kSeedOffset beyond a joint
        // limit.
        for (uint8_t i = 0; i < dof; ++i)
            seed[i] += random.uniform(-kSeedOffset, kSeedOffset);
        // Each target is the forward kinematics of a drawn configuration, so it is known to be
        // reachable.
        p.targets.push_back(p.model->calcFlangeFk(q));
        p.seeds.push_back(seed);
    }
    return problems.emplace(type, std::move(p)).first->second;
}

// Largest value over the repetitions of a benchmark. The check for an empty list is needed because
// max_element would then return the end iterator, which must not be dereferenced.
double maxOf(const std::vector<double>& values)
{
    return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
}

void allSolutions(benchmark::State& state, const std::string& type)
{
    const Problem& p = problem(type);
    size_t i = 0;
    for (auto _ : state) {
        // One iteration solves one pose, so the reported time is already the time per pose.
        benchmark::DoNotOptimize(p.model->calcAllFlangeIkSolution(p.targets[i], p.seeds[i]));
        i = (i + 1) % kPoseCount;
    }
}

void kdlLma(benchmark::State& state, const std::string& type)
{
    const Problem& p = problem(type);
    KDL::ChainIkSolverPos_LMA solver(p.chain, 1e-10, 500, 1e-15);
    const unsigned dof = p.model->dof();
    std::vector<KDL::Frame> targets;
    std::vector<KDL::JntArray> seeds;
    // Targets and seeds are converted before the loop to keep the conversion out of the measured
    // time.
    for (size_t k = 0; k < kPoseCount; ++k) {
        targets.push_back(test::toKdl(p.targets[k]));
        // The KDL chain knows nothing of the coupling between joints, so it gets the decoupled
        // angles.
        const Jps decoupled = p.model->decoupleJps(p.seeds[k]);
        KDL::JntArray seed(dof);
        for (unsigned j = 0; j < dof; ++j)
            seed(j) = decoupled[j];
        seeds.push_back(seed);
    }
    KDL::JntArray result(dof);
    size_t i = 0;
    int64_t converged = 0;
    for (auto _ : state) {
        // KDL returns a negative code on failure. The comparison adds 0 or 1, and failed solves
        // stay in the measured time.
        converged += solver.CartToJnt(seeds[i], targets[i], result) >= 0;
        benchmark::DoNotOptimize(result.data.data());
        i = (i + 1) % kPoseCount;
    }
    // A fraction of the solves, not a count: 480 successes in 500 iterations give 0.96.
    state.counters["converged"] = benchmark::Counter(static_cast<double>(converged) / static_cast<double>(state.iterations()));
}

/// The console report, with the ratios of the recorded CPU times per pose at the end.
class RatioReporter : public bench::RecordingReporter
{
public:
    RatioReporter() : RecordingReporter(Clock::Cpu) {}

    void printRatios() const
    {
        for (const std::string& type : kTypes) {
            const double ours = time("allSolutions/" + type);
            const double lma = time("kdlLma/" + type);
            // Requiring a positive time of ours avoids a division by zero, and a negative time
            // skips the robot. The ratio is KDL over ours, so 60 us against 5 us prints 12.0.
            if (ours > 0.0 && lma >= 0.0)
                std::printf("%-18s ChainIkSolverPos_LMA / all solutions: %.1f times the time per pose\n", type.c_str(),
                            lma / ours);
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The names depend on kTypes, so the benchmarks are registered at run time, which has to
    // happen before RunSpecifiedBenchmarks.
    for (const std::string& type : kTypes) {
        benchmark::RegisterBenchmark(("allSolutions/" + type).c_str(), allSolutions, type)->ComputeStatistics("max", maxOf);
        benchmark::RegisterBenchmark(("kdlLma/" + type).c_str(), kdlLma, type)->ComputeStatistics("max", maxOf);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
