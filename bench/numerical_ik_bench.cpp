// Numerical IK of a six-joint arm and a calibrated UR-like arm: our projection and augmented-Lagrangian
// solvers against KDL's ChainIkSolverPos_LMA (eps 1e-5, 500 iterations, eps_joints 1e-15) and
// ChainIkSolverPos_NR_JL (soft limits, 100 iterations, eps 1e-6) on the same 1000 targets FK(q*), from
// uniform seeds and from seeds q* ± 0.3. One success test for all: the flange within 1e-3 m and 1e-3 rad.
// Prints success rates, wrong successes (claimed but missing the target), median and 90th-percentile
// times per solve and the ratios of the medians.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <kdl/chainfksolverpos_recursive.hpp>
#include <kdl/chainiksolverpos_lma.hpp>
#include <kdl/chainiksolverpos_nr_jl.hpp>
#include <kdl/chainiksolvervel_pinv.hpp>

#include <orvo/numerical_ik.h>

#include "support/random.h"
#include "support/test_chains.h"
#include "support/test_manipulators.h"

namespace orvo {
namespace {

using kinematics::Isometry;
using Manip = std::shared_ptr<const kinematics::Manipulator>;

constexpr int kTargets = 1000;

// seeds[i] is the start for targets[i]; both lists have kTargets entries.
struct Problem
{
    std::vector<Jps> seeds;
    std::vector<Isometry> targets;
};

// Draws goals inside the soft limits and stores only their flange poses, so each target has at
// least one solution within the limits.
Problem makeProblem(const kinematics::Manipulator& m, bool nearSeeds)
{
    // Near and uniform problems use different random streams and so different targets. Solvers
    // compared on the same kind of seeds still share theirs.
    test::Random random(nearSeeds ? 7 : 8);
    Problem p;
    for (int n = 0; n < kTargets; ++n) {
        Jps goal(uint8_t(m.dof())), seed(uint8_t(m.dof()));
        for (size_t i = 0; i < m.dof(); ++i) {
            const RangeF& l = m.softLimit()[i];
            // The margin of 0.3 equals the largest shift of a near seed, so those seeds stay
            // within the limits: for -3 to 3, goals lie in -2.7 to 2.7 and seeds in -3 to 3. Each
            // joint's range must therefore be wider than 0.6.
            goal[i] = random.uniform(l.lower + 0.3, l.upper - 0.3);
        }
        for (size_t i = 0; i < m.dof(); ++i) {
            const RangeF& l = m.softLimit()[i];
            seed[i] = nearSeeds ? goal[i] + random.uniform(-0.3, 0.3) : random.uniform(l.lower, l.upper);
        }
        p.seeds.push_back(seed);
        p.targets.push_back(m.calcFlangeFk(goal));
    }
    return p;
}

// The common success test, made with our own forward kinematics for every solver. The transpose is
// the inverse of a rotation, so the product is the rotation left between the two poses, and its
// angle is the orientation error.
bool meets(const kinematics::Manipulator& m, const Jps& jps, const Isometry& target)
{
    const Isometry pose = m.calcFlangeFk(jps);
    return (pose.translation() - target.translation()).norm() <= 1e-3 &&
           Eigen::AngleAxisd(pose.linear().transpose() * target.linear()).angle() <= 1e-3;
}

// success is a percentage, wrong a number of targets, and median and p90 are microseconds per
// solve.
struct Result
{
    double success = 0.0;
    double wrong = 0.0;
    double median = 0.0;
    double p90 = 0.0;
};

// measure fills this under the names made by keyOf and printSummary reads it. A benchmark that
// runs again overwrites its entry.
std::map<std::string, Result> g_results;

// Runs every target once, timing each solve; solve(i, jps) returns the solver's own verdict.
template <class Solve>
void measure(benchmark::State& state, const std::string& key, const kinematics::Manipulator& m, const Problem& p, Solve&& solve)
{
    for (auto _ : state) {
        std::vector<double> times;
        int solved = 0, wrong = 0;
        for (int i = 0; i < kTargets; ++i) {
            // Each target gets a new jps, so a solver cannot profit from the answer to the
            // previous one.
            Jps jps(uint8_t(m.dof()));
            const auto start = std::chrono::steady_clock::now();
            const bool claimed = solve(size_t(i), jps);
            // Only the call of solve is timed; the check of the answer comes after the clock has
            // stopped.
            times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
            const bool ok = meets(m, jps, p.targets[size_t(i)]);
            // A solve counts as a success only if the solver claims it and the pose agrees. A
            // claim that misses the target counts as wrong, and an answer that the solver does not
            // claim counts as neither.
            solved += claimed && ok ? 1 : 0;
            wrong += claimed && !ok ? 1 : 0;
        }
        std::sort(times.begin(), times.end());
        // The times must be sorted for this: with 1000 of them the median is element 500 and the
        // 90th percentile element 900. 985 solved targets give 98.5 percent.
        Result r{100.0 * solved / kTargets, double(wrong), times[times.size() / 2], times[times.size() * 9 / 10]};
        g_results[key] = r;
        state.counters["success_%"] = r.success;
        state.counters["wrong"] = r.wrong;
        state.counters["median_us"] = r.median;
        state.counters["p90_us"] = r.p90;
    }
}

struct Arm
{
    std::string name;
    Manip manipulator;
    KDL::Chain kdl;
};

// Returns the six-joint arm for 0 and the UR-like arm for any other value. Both live until the
// program ends, so references to them and to their KDL chains stay valid.
const Arm& arm(int which)
{
    // The KDL chain is derived from the manipulator's own chain, so both describe the same
    // geometry.
    static const auto make = [](const std::string& name, const Manip& m) {
        const kinematics::RigidBodyChain& chain = m->chain();
        return Arm{name, m, test::makeKdlChain(test::specsOf(chain), chain.rigidFrame(0).transform)};
    };
    static const Arm six = make("6R", test::sixJointManipulator());
    static const Arm ur = make("UR-like", test::urLikeManipulator());
    return which == 0 ? six : ur;
}

// Makes each combination of arm and seeds once and keeps it, so that all solvers work on identical
// targets and seeds.
const Problem& problem(int which, bool nearSeeds)
{
    static std::map<std::pair<int, bool>, Problem> problems;
    auto it = problems.find({which, nearSeeds});
    if (it == problems.end())
        it = problems.emplace(std::make_pair(which, nearSeeds), makeProblem(*arm(which).manipulator, nearSeeds)).first;
    return it->second;
}

// Gives keys such as "LMA 6R near". printSummary spells out the same keys for its ratios, so a
// change of the format has to be made in both places.
std::string keyOf(const char* solver, int which, bool nearSeeds)
{
    return std::string(solver) + " " + arm(which).name + (nearSeeds ? " near" : " uniform");
}

// Runs one of our solvers. The first benchmark argument chooses the arm, the second the near
// (nonzero) or uniform seeds. The solver is constructed once, before any timing.
template <class Solver>
void BM_Ours(benchmark::State& state, const char* name)
{
    const int which = int(state.range(0));
    const bool nearSeeds = state.range(1) != 0;
    const Arm& a = arm(which);
    const Problem& p = problem(which, nearSeeds);
    Solver solver(a.manipulator, test::flangeOf(*a.manipulator));
    measure(state, keyOf(name, which, nearSeeds), *a.manipulator, p,
            [&](size_t i, Jps& jps) { return solver.solveIK(p.targets[i], jps, &p.seeds[i]); });
}

// Runs a KDL solver. makeSolver returns a pointer to anything with a matching CartToJnt, which
// lets the plain LMA solver and the NrJl wrapper share this code.
template <class MakeSolver>
void BM_Kdl(benchmark::State& state, const char* name, MakeSolver&& makeSolver)
{
    const int which = int(state.range(0));
    const bool nearSeeds = state.range(1) != 0;
    const Arm& a = arm(which);
    const Problem& p = problem(which, nearSeeds);
    auto solver = makeSolver(a);
    const unsigned n = a.kdl.getNrOfJoints();
    measure(state, keyOf(name, which, nearSeeds), *a.manipulator, p, [&](size_t i, Jps& jps) {
        KDL::JntArray seed(n), out(n);
        for (unsigned k = 0; k < n; ++k)
            seed(k) = p.seeds[i][k];
        const int code = solver->CartToJnt(seed, test::toKdl(p.targets[i]), out);
        // The result is copied even when the code reports a failure; measure ignores a hit or a
        // miss that was not claimed.
        for (unsigned k = 0; k < n; ++k)
            jps[k] = out(k);
        return code >= 0;
    });
}

// KDL's NR_JL solver keeps references to the forward and velocity solvers it is given, so this
// struct owns them beside it. They are declared before solver and thus destroyed after it. A
// copied or moved solver would still refer to the old members, so the object is created on the
// heap and stays there.
struct NrJl
{
    explicit NrJl(const Arm& a)
        : fk(a.kdl), vel(a.kdl), min(a.kdl.getNrOfJoints()), max(a.kdl.getNrOfJoints())
    {
        for (unsigned k = 0; k < a.kdl.getNrOfJoints(); ++k) {
            min(k) = a.manipulator->softLimit()[k].lower;
            max(k) = a.manipulator->softLimit()[k].upper;
        }
        // Constructed only now because it takes over the limits as they are at this moment; they
        // have to be filled in first.
        solver = std::make_unique<KDL::ChainIkSolverPos_NR_JL>(a.kdl, min, max, fk, vel, 100, 1e-6);
    }
    int CartToJnt(const KDL::JntArray& seed, const KDL::Frame& target, KDL::JntArray& out) { return solver->CartToJnt(seed, target, out); }

    KDL::ChainFkSolverPos_recursive fk;
    KDL::ChainIkSolverVel_pinv vel;
    KDL::JntArray min, max;
    std::unique_ptr<KDL::ChainIkSolverPos_NR_JL> solver;
};

void BM_Projection(benchmark::State& state)
{
    BM_Ours<kinematics::ProjectionInverseKinematics>(state, "projection");
}
void BM_AugmentedLagrangian(benchmark::State& state)
{
    BM_Ours<kinematics::AugmentedLagrangianInverseKinematics>(state, "AL");
}
void BM_KdlLma(benchmark::State& state)
{
    BM_Kdl(state, "LMA", [](const Arm& a) {
        return std::make_unique<KDL::ChainIkSolverPos_LMA>(a.kdl, 1e-5, 500, 1e-15);
    });
}
void BM_KdlNrJl(benchmark::State& state)
{
    BM_Kdl(state, "NR_JL", [](const Arm& a) { return std::make_unique<NrJl>(a); });
}

// measure goes through all targets by itself, so one iteration is enough, and the time in the
// library's table is that of the whole pass. The arguments are the arm and the kind of seeds, in
// that order.
#define ORVO_IK_CASES ->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Iterations(1)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_Projection) ORVO_IK_CASES;
BENCHMARK(BM_AugmentedLagrangian) ORVO_IK_CASES;
BENCHMARK(BM_KdlLma) ORVO_IK_CASES;
BENCHMARK(BM_KdlNrJl) ORVO_IK_CASES;

void printSummary()
{
    std::printf("\n%-28s %9s %6s %10s %10s\n", "solver, arm, seeds", "success", "wrong", "median us", "p90 us");
    for (const auto& [key, r] : g_results)
        std::printf("%-28s %8.1f%% %6.0f %10.2f %10.2f\n", key.c_str(), r.success, r.wrong, r.median, r.p90);
    // Compares two entries and prints nothing if either did not run. Medians of 12 us and 80 us
    // give 0.15x, and success rates of 99.2 and 98.0 give +1.2 points. The goal is text for the
    // reader and is not checked.
    auto ratio = [](const std::string& a, const std::string& b, const char* goal) {
        const auto x = g_results.find(a), y = g_results.find(b);
        if (x != g_results.end() && y != g_results.end() && y->second.median > 0.0)
            std::printf("%s / %s: median %.2fx, success %+.1f points (goal %s)\n", a.c_str(), b.c_str(), x->second.median / y->second.median,
                        x->second.success - y->second.success, goal);
    };
    // These have to match the names given to the arms in arm(), or no ratio is found.
    for (const char* name : {"6R", "UR-like"}) {
        const std::string arm = name;
        ratio("projection " + arm + " uniform", "LMA " + arm + " uniform", "success >= LMA's at <= 0.2x");
        ratio("projection " + arm + " near", "LMA " + arm + " near", "<= 0.1x");
        ratio("AL " + arm + " near", "LMA " + arm + " near", "success >= LMA's - 1 at <= 0.4x");
        ratio("AL " + arm + " near", "NR_JL " + arm + " near", "success >= NR_JL's at <= 1x");
        ratio("AL " + arm + " uniform", "LMA " + arm + " uniform", "none: AL stays near its seed");
    }
}

} // namespace
} // namespace orvo

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    // The summary needs the results that the benchmarks leave in g_results, so it comes after the
    // run.
    orvo::printSummary();
    benchmark::Shutdown();
    return 0;
}
