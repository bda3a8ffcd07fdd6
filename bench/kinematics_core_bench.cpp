// The hot paths of the robot model: flange forward kinematics against KDL on the same geometry, the
// selection of one IK solution among eight, and the projection onto coupled limits.
#include <vector>

#include <benchmark/benchmark.h>
#include <kdl/chainfksolverpos_recursive.hpp>
#include <kdl/jntarray.hpp>

#include <orvo/robot_dynamic_limit.h>
#include <orvo/robot_kinematics.h>

#include "support/kdl_chain.h"
#include "support/random.h"
#include "support/six_axis_arm.h"

namespace {

using namespace orvo;

constexpr int kCount = 256; // a power of two, so the index wraps with a mask
constexpr double kPi = 3.141592653589793;

struct ArmInputs
{
    ArmInputs()
        : arm(CoupledType::J3Absolute, "010010", Jps{0.1, -0.2, 0.3, -0.1, 0.2, -0.3}, {}, RangeF(-100.0, 100.0),
              RangeF(-100.0, 100.0))
    {
        arm.setBasePoseInRobotFrame(Pose(OVector3d(0.1, -0.2, 0.3), OQuaternion::fromRpy(0.2, -0.1, 0.5)));
        test::Random random(42);
        for (int i = 0; i < kCount; ++i) {
            Jps q(6);
            KDL::JntArray k(6);
            for (size_t j = 0; j < 6; ++j)
                q[j] = random.uniform(-kPi, kPi);
            jps.push_back(q);
            // KDL sees the model's own angles: the coupling is ours, not the chain's.
            const Jps d = arm.decoupleJps(q);
            for (size_t j = 0; j < 6; ++j)
                k(j) = d[j];
            kdlJoints.push_back(k);
        }
        while (candidates.empty()) {
            Jps q(6);
            for (size_t j = 0; j < 6; ++j)
                q[j] = random.uniform(-kPi, kPi);
            flange = arm.calcFlangeFk(q);
            reference = q;
            for (size_t j = 0; j < 6; ++j)
                reference[j] += random.uniform(-0.2, 0.2);
            candidates = arm.calcAllFlangeIkSolution(flange, reference);
            if (candidates.size() != 8)
                candidates.clear();
        }
    }
    test::SixAxisArm arm;
    std::vector<Jps> jps;
    std::vector<KDL::JntArray> kdlJoints;
    Pose flange;
    Jps reference;
    std::vector<Jps> candidates;
};

const ArmInputs& armInputs()
{
    static const ArmInputs in;
    return in;
}

void BM_CalcFlangeFk(benchmark::State& state)
{
    const auto& in = armInputs();
    size_t i = 0;
    for (auto _ : state) {
        Pose flange = in.arm.calcFlangeFk(in.jps[i++ & (kCount - 1)]);
        benchmark::DoNotOptimize(flange);
    }
}
BENCHMARK(BM_CalcFlangeFk);

void BM_KdlChainFkSolverPosRecursive(benchmark::State& state)
{
    const auto& in = armInputs();
    const KDL::Chain chain = test::toKdlChain(in.arm.joints(), in.arm.basePoseInRobotFrame(), in.arm.flangeInLastJoint());
    KDL::ChainFkSolverPos_recursive solver(chain);
    KDL::Frame frame;
    size_t i = 0;
    for (auto _ : state) {
        solver.JntToCart(in.kdlJoints[i++ & (kCount - 1)], frame);
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(BM_KdlChainFkSolverPosRecursive);

// Revision (whole turns, coupled ranges) and the choice under a posture constraint, on the eight
// closed-form solutions of one pose; the copy of the list is part of every call, as in the IK road.
void BM_SelectionRoadOfEightCandidates(benchmark::State& state)
{
    const auto& in = armInputs();
    const int constraint = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::vector<Jps> solutions = in.candidates;
        in.arm.reviseIkSolution(in.reference, solutions, nullptr);
        Jps best = in.arm.bestIKsolution(solutions, in.reference, constraint);
        benchmark::DoNotOptimize(best);
    }
}
BENCHMARK(BM_SelectionRoadOfEightCandidates)->Arg(0)->Arg(0b010101);

struct LimitInputs
{
    // A palletizer-like six-joint limit: J3 and J4 both absolute, so two coupled rows.
    LimitInputs()
        : limit(CoupledType::J3J4Absolute, RangeF(-0.6, 0.8), RangeF(-0.7, 0.9), {0, 0, 0, 0, 0, 0},
                Jps{0.0, 0.1, -0.2, 0.3, 0.0, 0.0})
    {
        test::Random random(43);
        lower = Jps{-3.0, -1.5, -1.2, -2.5, -3.0, -6.0};
        upper = Jps{3.0, 1.6, 1.4, 2.5, 3.0, 6.0};
        for (int i = 0; i < kCount; ++i) {
            Jps t(6);
            for (size_t j = 0; j < 6; ++j)
                t[j] = random.uniform(lower[j] - 1.0, upper[j] + 1.0);
            targets.push_back(t);
        }
    }
    RobotDynamicLimit limit;
    Jps lower;
    Jps upper;
    std::vector<Jps> targets;
};

void BM_RobotDynamicLimitProject(benchmark::State& state)
{
    static const LimitInputs in;
    RobotDynamicLimit::ProjectionWorkspace workspace = in.limit.generateProjectionWorkspace();
    Jps out;
    size_t i = 0;
    for (auto _ : state) {
        const bool projected = in.limit.project(in.lower, in.upper, in.targets[i++ & (kCount - 1)], workspace, out);
        benchmark::DoNotOptimize(projected);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_RobotDynamicLimitProject)->Repetitions(10)->ComputeStatistics("max", [](const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end());
});

} // namespace

BENCHMARK_MAIN();
