// Closed-form IK of a six-axis spherical-wrist robot against KDL's numerical ChainIkSolverPos_LMA on the
// same geometry and the same targets. Prints the ratio of their times per pose at the end.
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

#include <orvo/robot_kinematics.h>
#include <orvo_app_util/error_desc.h>

#include "support/random.h"
#include "recorded_times.h"

namespace {

using namespace orvo;

// The vectors of Problem hold exactly this many entries, because the timed loops wrap their index
// with a modulo on this constant and not on the vector size.
constexpr size_t kPoseCount = 512;
/// Seeds of the numerical solver lie this far from the answer in every joint [rad].
constexpr double kSeedOffset = 0.2;

KDL::Frame toKdl(const Pose& pose)
{
    // KDL's Quaternion takes the scalar part last, so the order x, y, z, w matters here.
    const OQuaternion& q = pose.orientation();
    return KDL::Frame(KDL::Rotation::Quaternion(q.x(), q.y(), q.z(), q.w()),
                      KDL::Vector(pose.position().x(), pose.position().y(), pose.position().z()));
}

/// The model's joints as a KDL chain: per joint a fixed segment for its origin and one turning about its
/// axis; the base pose first, the flange last.
KDL::Chain toKdlChain(const RobotKinematics& model)
{
    KDL::Chain chain;
    chain.addSegment(KDL::Segment(KDL::Joint(KDL::Joint::None), toKdl(model.basePoseInRobotFrame())));
    for (const RobotJoint& joint : model.joints()) {
        chain.addSegment(KDL::Segment(KDL::Joint(KDL::Joint::None), toKdl(joint.origin)));
        const KDL::Vector axis(joint.axis.x(), joint.axis.y(), joint.axis.z());
        // The axis passes through the origin of this segment, which the fixed segment before it
        // has already moved to the joint. Fixed segments add no joint to the chain, so the chain
        // has one KDL joint per model joint and the joint arrays keep the model's order.
        chain.addSegment(KDL::Segment(KDL::Joint("", KDL::Vector::Zero(), axis, KDL::Joint::RotAxis)));
    }
    const Jps zero(model.dof());
    // The flange offset is constant, so one configuration is enough to find it: with last joint
    // frame T and flange F, inverse(T) * F remains. Both calls decouple the joints in the same
    // way, so coupling cancels out. The index dof - 1 is needed because calcTransformOfJoints()
    // may append linkage frames after the joint frames, and the last element would then be the
    // wrong one.
    const Pose flangeInLastJoint = model.calcTransformOfJoints(zero).at(model.dof() - 1u).inverse() * model.calcFlangeFk(zero);
    chain.addSegment(KDL::Segment(KDL::Joint(KDL::Joint::None), toKdl(flangeInLastJoint)));
    return chain;
}

// Entry i of seeds belongs to entry i of targets; both come from the same joint vector.
struct Problem
{
    std::unique_ptr<RobotKinematics> model;
    std::vector<Pose> targets;
    std::vector<Jps> seeds;
};

const Problem& problem()
{
    // Built on the first call and then shared, so all three benchmarks solve the same poses and
    // the sampling stays outside their timed loops.
    static const Problem p = [] {
        Problem result;
        ErrorDesc error;
        result.model.reset(RobotKinematics::create("kuka_kr6r900sixx", error));
        if (!result.model) {
            std::fprintf(stderr, "cannot load the sample robot: %s\n", qPrintable(error.title));
            std::exit(1);
        }
        test::Random random(4101);
        // Rejected samples add nothing, so this loops until enough poses are accepted. Every
        // target is the FK of joints inside the soft limits and therefore reachable.
        while (result.targets.size() < kPoseCount) {
            Jps q(6);
            for (uint8_t i = 0; i < 6; ++i) {
                const RangeF& limit = result.model->joints()[i].softLimit;
                q[i] = random.uniform(limit.lower, limit.upper);
            }
            // Away from the wrist singularity, where both solvers behave differently.
            if (std::abs(std::sin(q[4])) < 0.05)
                continue;
            // Only q was drawn inside the soft limits; the seed may lie up to kSeedOffset beyond
            // one.
            Jps seed = q;
            for (uint8_t i = 0; i < 6; ++i)
                seed[i] += random.uniform(-kSeedOffset, kSeedOffset);
            result.targets.push_back(result.model->calcFlangeFk(q));
            result.seeds.push_back(seed);
        }
        return result;
    }();
    return p;
}

// Statistic over the repetitions of a benchmark. The empty case is answered first because
// max_element would return end(), which must not be dereferenced.
double maxOf(const std::vector<double>& values)
{
    return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
}

void calcAllFlangeIkSolution(benchmark::State& state)
{
    const Problem& p = problem();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(p.model->calcAllFlangeIkSolution(p.targets[i], p.seeds[i]));
        i = (i + 1) % kPoseCount;
    }
}
BENCHMARK(calcAllFlangeIkSolution)->ComputeStatistics("max", maxOf);

void calcJpsFlangeIk(benchmark::State& state)
{
    const Problem& p = problem();
    size_t i = 0;
    for (auto _ : state) {
        // Does the work of calcAllFlangeIkSolution() and then turns the solutions into the limits
        // and picks one, so the gap between the two benchmarks is the cost of that selection.
        // Constraint 0 holds no posture rule, which leaves the choice to the distance from the
        // seed and spares the posture FK.
        benchmark::DoNotOptimize(p.model->calcJpsFlangeIk(p.targets[i], p.seeds[i], 0));
        i = (i + 1) % kPoseCount;
    }
}
BENCHMARK(calcJpsFlangeIk)->ComputeStatistics("max", maxOf);

void kdlChainIkSolverPosLma(benchmark::State& state)
{
    const Problem& p = problem();
    const KDL::Chain chain = toKdlChain(*p.model);
    // Stops at a pose error of 1e-10, after 500 iterations, or when the joint steps fall below
    // 1e-15.
    KDL::ChainIkSolverPos_LMA solver(chain, 1e-10, 500, 1e-15);
    // Targets and seeds are converted ahead of the loop, so that only the solver is timed.
    std::vector<KDL::Frame> targets;
    std::vector<KDL::JntArray> seeds;
    for (size_t k = 0; k < kPoseCount; ++k) {
        targets.push_back(toKdl(p.targets[k]));
        KDL::JntArray seed(6);
        for (unsigned j = 0; j < 6; ++j)
            seed(j) = p.seeds[k][j];
        seeds.push_back(seed);
    }
    KDL::JntArray result(6);
    size_t i = 0;
    int64_t converged = 0;
    for (auto _ : state) {
        // CartToJnt() reports failure as a negative value; the comparison adds 1 for each solved
        // pose.
        converged += solver.CartToJnt(seeds[i], targets[i], result) >= 0;
        benchmark::DoNotOptimize(result.data.data());
        i = (i + 1) % kPoseCount;
    }
    // A share between 0 and 1: 480 solved poses in 500 iterations give 0.96. A low share means the
    // time is partly that of failed searches.
    state.counters["converged"] = benchmark::Counter(static_cast<double>(converged) / static_cast<double>(state.iterations()));
}
BENCHMARK(kdlChainIkSolverPosLma)->ComputeStatistics("max", maxOf);

/// The console report, with the ratios of the recorded times per pose at the end.
class RatioReporter : public bench::RecordingReporter
{
public:
    void printRatios() const
    {
        const double lma = time("kdlChainIkSolverPosLma");
        if (lma < 0.0)
            return;
        // These strings must match the names of the benchmark functions registered above. With 30
        // us for KDL and 3 us here, the line prints 10.0.
        for (const char* name : {"calcAllFlangeIkSolution", "calcJpsFlangeIk"}) {
            const double ours = time(name);
            if (ours > 0.0)
                std::printf("ChainIkSolverPos_LMA / %s: %.1f times the time per pose\n", name, lma / ours);
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    // Initialize() removes the flags it knows from argv, so it must run before the check for
    // unrecognized ones.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
