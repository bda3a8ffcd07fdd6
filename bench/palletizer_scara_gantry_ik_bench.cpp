// All-solution closed-form IK of the palletizer, SCARA and gantry sample robots against KDL's numerical
// ChainIkSolverPos_LMA on the same targets, on a KDL chain of each model's rigid-body chain (passive
// joints as free joints). Prints the ratio of their times per pose for every robot at the end.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <kdl/chain.hpp>
#include <kdl/chainiksolverpos_lma.hpp>
#include <kdl/frames.hpp>
#include <kdl/jntarray.hpp>

#include <orvo/manipulator.h>
#include <orvo/rigid_body_chain.h>
#include <orvo/robot_kinematics.h>
#include <orvo_app_util/error_desc.h>

#include "support/random.h"
#include "support/sample_robots.h"

namespace {

using namespace orvo;

constexpr size_t kPoseCount = 512;
/// Seeds of the numerical solver lie this far from the answer in every joint [rad or m].
constexpr double kSeedOffset = 0.05;

/// One sample robot of each layout.
const char* const kRobotTypes[] = {"abb_irb460",   "kuka_kr180r3200pa", "kawasaki_cp180l", "kuka_kr4702pa",
                                   "abb_irb910sc", "demo_scara3",       "demo_liftscara",  "demo_gantry3",
                                   "demo_gantry4"};
constexpr int kRobotCount = int(sizeof(kRobotTypes) / sizeof(kRobotTypes[0]));

KDL::Frame toKdl(const Eigen::Isometry3d& t)
{
    const Eigen::Matrix3d& r = t.linear();
    return KDL::Frame(KDL::Rotation(r(0, 0), r(0, 1), r(0, 2), r(1, 0), r(1, 1), r(1, 2), r(2, 0), r(2, 1), r(2, 2)),
                      KDL::Vector(t.translation().x(), t.translation().y(), t.translation().z()));
}

/// The model's rigid-body chain as a KDL chain: per body a fixed segment for its joint frame and one
/// moving about or along its axis; the flange frame last. The coordinates are the chain's.
KDL::Chain toKdlChain(const kinematics::RigidBodyChain& chain)
{
    KDL::Chain kdl;
    for (const kinematics::RigidBody& body : chain.bodies()) {
        if (body.parentIndex < 0)
            continue;
        const kinematics::Joint& joint = body.joint;
        kdl.addSegment(KDL::Segment(KDL::Joint(KDL::Joint::None), toKdl(Eigen::Isometry3d(joint.transform.matrix()))));
        if (joint.type == kinematics::JointType::Fixed)
            continue;
        KDL::Vector axis(0, 0, 0);
        axis(joint.axis % 3) = joint.reversed ? -1.0 : 1.0;
        const auto kind = joint.type == kinematics::JointType::Revolute ? KDL::Joint::RotAxis : KDL::Joint::TransAxis;
        kdl.addSegment(KDL::Segment(KDL::Joint("", KDL::Vector::Zero(), axis, kind)));
    }
    kdl.addSegment(KDL::Segment(KDL::Joint(KDL::Joint::None), toKdl(Eigen::Isometry3d(chain.rigidFrame(0).transform.matrix()))));
    return kdl;
}

struct Problem
{
    std::unique_ptr<RobotKinematics> model;
    std::vector<Pose> targets;
    std::vector<Jps> seeds;
    std::vector<KDL::Frame> kdlTargets;
    std::vector<KDL::JntArray> kdlSeeds;
    KDL::Chain chain;
};

const Problem& problem(int robot)
{
    static std::map<int, Problem> problems;
    auto it = problems.find(robot);
    if (it != problems.end())
        return it->second;
    Problem& p = problems[robot];
    ErrorDesc error;
    p.model.reset(RobotKinematics::create(kRobotTypes[robot], error));
    if (!p.model) {
        std::fprintf(stderr, "cannot load the sample robot %s: %s\n", kRobotTypes[robot], qPrintable(error.title));
        std::exit(1);
    }
    const kinematics::Manipulator manipulator = p.model->createManipulator();
    p.chain = toKdlChain(manipulator.chain());
    test::Random random(4120 + unsigned(robot));
    while (p.targets.size() < kPoseCount) {
        Jps q = test::drawJpsInLimits(*p.model, random);
        // The five-axis palletizer reaches only poses with its flange level.
        p.model->rectifyToCoupledIfNeeded(q, Jps());
        if (!p.model->isJpsInLimits(q))
            continue;
        Jps seed = q;
        for (uint8_t i = 0; i < q.count(); ++i)
            seed[i] += random.uniform(-kSeedOffset, kSeedOffset);
        p.targets.push_back(p.model->calcFlangeFk(q));
        p.seeds.push_back(seed);
        p.kdlTargets.push_back(toKdl(p.targets.back().toAffineEigen()));
        const kinematics::PositionVector chainSeed = manipulator.convertToQ(seed);
        KDL::JntArray kdlSeed(p.chain.getNrOfJoints());
        for (unsigned j = 0; j < p.chain.getNrOfJoints(); ++j)
            kdlSeed(j) = chainSeed[j];
        p.kdlSeeds.push_back(kdlSeed);
    }
    return p;
}

double maxOf(const std::vector<double>& values)
{
    return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
}

void calcAllFlangeIkSolution(benchmark::State& state)
{
    const Problem& p = problem(int(state.range(0)));
    state.SetLabel(p.model->robotType());
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(p.model->calcAllFlangeIkSolution(p.targets[i], p.seeds[i]));
        i = (i + 1) % kPoseCount;
    }
}
BENCHMARK(calcAllFlangeIkSolution)->DenseRange(0, kRobotCount - 1)->ComputeStatistics("max", maxOf);

void kdlChainIkSolverPosLma(benchmark::State& state)
{
    const Problem& p = problem(int(state.range(0)));
    state.SetLabel(p.model->robotType());
    // The three-axis SCARA and gantry reach positions only: the orientation error has no weight.
    Eigen::Matrix<double, 6, 1> weights = Eigen::Matrix<double, 6, 1>::Ones();
    if (p.model->dof() == 3)
        weights.tail<3>().setZero();
    KDL::ChainIkSolverPos_LMA solver(p.chain, weights, 1e-10, 500, 1e-15);
    KDL::JntArray result(p.chain.getNrOfJoints());
    size_t i = 0;
    int64_t converged = 0;
    for (auto _ : state) {
        converged += solver.CartToJnt(p.kdlSeeds[i], p.kdlTargets[i], result) >= 0;
        benchmark::DoNotOptimize(result.data.data());
        i = (i + 1) % kPoseCount;
    }
    state.counters["converged"] = benchmark::Counter(static_cast<double>(converged) / static_cast<double>(state.iterations()));
}
BENCHMARK(kdlChainIkSolverPosLma)->DenseRange(0, kRobotCount - 1)->ComputeStatistics("max", maxOf);

/// The console report, remembering the time per call of each run for the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "mean")
                m_nanoseconds[run.run_name.function_name][run.run_name.args] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const
    {
        const auto ours = m_nanoseconds.find("calcAllFlangeIkSolution");
        const auto lma = m_nanoseconds.find("kdlChainIkSolverPosLma");
        if (ours == m_nanoseconds.end() || lma == m_nanoseconds.end())
            return;
        for (const auto& [args, nanoseconds] : ours->second) {
            const auto other = lma->second.find(args);
            if (other == lma->second.end() || nanoseconds <= 0.0)
                continue;
            std::printf("%-18s %7.3f us per pose, ChainIkSolverPos_LMA %.1f times that\n",
                        kRobotTypes[std::atoi(args.c_str())], nanoseconds * 1e-3, other->second / nanoseconds);
        }
    }

private:
    std::map<std::string, std::map<std::string, double>> m_nanoseconds;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
