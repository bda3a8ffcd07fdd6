// IK of the models on generated solvers (offset-wrist kinds 15 to 21, painting kind 2), split into its
// steps: the offset iteration, the generated solves with the refinement of their candidates, the two
// tilted retries, the bare YaikBase::solveIk and KDL's ChainIkSolverPos_LMA from a nearby seed on the
// same targets. Prints, per robot, the time of the whole IK against bare solveIk and against KDL.
#include <algorithm>
#include <cmath>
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

#include "robots/offset_wrist_solutions.h"
#include "robots/robot_painting_six_axis.h"
#include "robots/robot_six_axis_wrist_offset.h"
#include "support/kdl_chain.h"
#include "support/random.h"
#include "support/sample_robots.h"
#include "recorded_times.h"

namespace {

using namespace orvo;

// Each benchmark wraps its index at this count, so all steps of a robot are timed over the same
// targets in the same order; iteration 256 starts again at target 0.
constexpr size_t kPoseCount = 256;
/// Seeds of the numerical solver lie this far from the answer in every joint [rad].
constexpr double kSeedOffset = 0.2;

// These strings are both the model types to load and the second half of the benchmark names that
// the reporter looks up. main() compares against "generic_painting" literally, so a rename here
// has to be repeated there.
const std::vector<std::string> kTypes{"fanuc_crx10ia", "denso_cobotta",      "abb_crb15000",       "denso_cobottapro1300",
                                      "rokae_sr3",     "rokae_sr4",          "abb_crb15000_10_152", "generic_painting"};

// Entry i of each vector comes from the same joint draw, so the vectors must grow together. The
// model pointer makes the struct move-only.
struct Problem
{
    std::unique_ptr<RobotKinematics> model;
    std::vector<Pose> flanges;          ///< targets in the base frame
    std::vector<Eigen::Matrix4d> lastJoints; ///< the J6 frames of the targets
    std::vector<Jps> seeds;
    KDL::Chain chain;
};

// Builds the problem of a type on the first call and returns the cached one afterwards. The
// benchmarks call it before their timed loop, so the setup is not measured. Elements of a std::map
// stay in place on insertion, which keeps the returned references valid while other types are
// added.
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
    const Jps zero(6);
    // The flange is rigidly attached to J6 (index 5), so the offset between them, taken here at
    // zero joints, holds for every pose.
    const Pose flangeInLastJoint = p.model->calcTransformOfJoints(zero).at(5).inverse() * p.model->calcFlangeFk(zero);
    p.chain = test::toKdlChain(p.model->joints(), p.model->basePoseInRobotFrame(), flangeInLastJoint);
    // The fixed seed gives the same targets on each run, so times of different runs can be
    // compared.
    test::Random random(41033);
    while (p.flanges.size() < kPoseCount) {
        const Jps q = test::drawJpsInLimits(*p.model, random);
        Jps seed = q;
        // Each joint gets its own shift, uniform within the offset: a joint at 1.0 rad is seeded
        // between 0.8 and 1.2. The result is not clamped, so a seed may lie slightly outside the
        // joint limits.
        for (uint8_t i = 0; i < 6; ++i)
            seed[i] += random.uniform(-kSeedOffset, kSeedOffset);
        const Pose inBase = p.model->basePoseInRobotFrame().inverse() * p.model->calcFlangeFk(q);
        p.flanges.push_back(inBase);
        // Base to flange times flange to J6 gives base to J6, the pose that bareSolveIk hands to
        // the generated solver.
        p.lastJoints.push_back((inBase * flangeInLastJoint.inverse()).toAffineEigen().matrix());
        p.seeds.push_back(seed);
    }
    // The problem enters the cache only once it is complete.
    return problems.emplace(type, std::move(p)).first->second;
}

// Returns null for a model of another class. The step benchmarks dereference the result unchecked
// and rely on main() registering them for offset-wrist models only.
const RobotSixAxisWristOffset* offsetWrist(const Problem& p)
{
    return dynamic_cast<const RobotSixAxisWristOffset*>(p.model.get());
}

const YaikBase& generatedSolver(const Problem& p)
{
    if (const auto* offset = offsetWrist(p))
        return *offset->generatedSolver();
    // The cast is to a reference, so a model of neither class throws std::bad_cast instead of
    // yielding a null solver.
    return dynamic_cast<const RobotPaintingSixAxis&>(*p.model).generatedSolver();
}

void wholeIk(benchmark::State& state, const std::string& type)
{
    const Problem& p = problem(type);
    size_t i = 0;
    for (auto _ : state) {
        // The stored targets are in the base frame while the model's own IK takes them in the
        // robot frame, so the base pose is multiplied back in. That product is part of the
        // measured time.
        benchmark::DoNotOptimize(p.model->calcAllFlangeIkSolution(p.model->basePoseInRobotFrame() * p.flanges[i], Jps(6)));
        i = (i + 1) % kPoseCount;
    }
}

void iteration(benchmark::State& state, const std::string& type)
{
    const Problem& p = problem(type);
    size_t i = 0;
    for (auto _ : state) {
        // This step works in the base frame, so the stored target goes in without the base pose.
        benchmark::DoNotOptimize(offsetWrist(p)->calcIterativeOffsetWristIk(p.flanges[i]));
        i = (i + 1) % kPoseCount;
    }
}

void generatedWithRefinement(benchmark::State& state, const std::string& type)
{
    const Problem& p = problem(type);
    size_t i = 0;
    for (auto _ : state) {
        std::vector<Jps> angles;
        const Eigen::Isometry3d target = p.flanges[i].toAffineEigen();
        // The pose to solve and the pose to reach are the same here; tiltedRetries passes a tilted
        // first argument and keeps the second.
        offsetWrist(p)->calcGeneratedSolverIk(target, target, angles);
        benchmark::DoNotOptimize(angles);
        i = (i + 1) % kPoseCount;
    }
}

void tiltedRetries(benchmark::State& state, const std::string& type)
{
    const Problem& p = problem(type);
    size_t i = 0;
    for (auto _ : state) {
        std::vector<Jps> angles;
        const Eigen::Isometry3d target = p.flanges[i].toAffineEigen();
        // Only the first argument is tilted, once about X and once about Y; the true target stays
        // the second, and both calls share one result vector.
        offsetWrist(p)->calcGeneratedSolverIk(tiltTargetPose(target, Eigen::Vector3d::UnitX()), target, angles);
        offsetWrist(p)->calcGeneratedSolverIk(tiltTargetPose(target, Eigen::Vector3d::UnitY()), target, angles);
        benchmark::DoNotOptimize(angles);
        i = (i + 1) % kPoseCount;
    }
}

void bareSolveIk(benchmark::State& state, const std::string& type)
{
    const Problem& p = problem(type);
    // Fetched before the loop so that the dynamic_cast is not timed with the solve.
    const YaikBase& solver = generatedSolver(p);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(solver.solveIk(p.lastJoints[i]));
        i = (i + 1) % kPoseCount;
    }
}

void kdlLma(benchmark::State& state, const std::string& type)
{
    const Problem& p = problem(type);
    // The arguments after the chain are the task-space tolerance, the iteration limit and the
    // joint-space tolerance.
    KDL::ChainIkSolverPos_LMA solver(p.chain, 1e-10, 500, 1e-15);
    std::vector<KDL::Frame> targets;
    std::vector<KDL::JntArray> seeds;
    for (size_t k = 0; k < kPoseCount; ++k) {
        // The chain was built with the base pose, so its targets are in the robot frame.
        // Converting targets and seeds up front leaves just the solve in the loop.
        targets.push_back(test::toKdl(p.model->basePoseInRobotFrame() * p.flanges[k]));
        KDL::JntArray seed(6);
        for (unsigned j = 0; j < 6; ++j)
            seed(j) = p.model->decoupleJps(p.seeds[k])[j];
        seeds.push_back(seed);
    }
    KDL::JntArray result(6);
    size_t i = 0;
    for (auto _ : state) {
        // The return code is not evaluated, so solves that do not converge count towards the time
        // as well.
        benchmark::DoNotOptimize(solver.CartToJnt(seeds[i], targets[i], result));
        i = (i + 1) % kPoseCount;
    }
}

/// The console report, with the ratios of the recorded CPU times per pose at the end.
class RatioReporter : public bench::RecordingReporter
{
public:
    RatioReporter() : RecordingReporter(Clock::Cpu) {}

    void printRatios() const
    {
        for (const std::string& type : kTypes) {
            // The names must match those registered in main() exactly, since they are the keys of
            // the recorded times.
            const double whole = time("wholeIk/" + type);
            const double bare = time("bareSolveIk/" + type);
            const double lma = time("kdlLma/" + type);
            // A negative time means the benchmark did not run, for example because a filter left
            // it out; the robot then gets no line.
            if (whole < 0.0 || bare < 0.0 || lma < 0.0)
                continue;
            // With whole 6, bare 4 and LMA 30 in the same unit, this prints 1.50 and 5.00.
            std::printf("%-22s whole IK / bare solveIk: %.2f   ChainIkSolverPos_LMA / whole IK: %.2f\n", type.c_str(),
                        whole / bare, lma / whole);
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    for (const std::string& type : kTypes) {
        benchmark::RegisterBenchmark(("wholeIk/" + type).c_str(), wholeIk, type);
        // offsetWrist() returns null for the painting robot, so the steps that dereference it must
        // not be registered for it.
        if (type != "generic_painting") {
            benchmark::RegisterBenchmark(("iteration/" + type).c_str(), iteration, type);
            benchmark::RegisterBenchmark(("generatedWithRefinement/" + type).c_str(), generatedWithRefinement, type);
            benchmark::RegisterBenchmark(("tiltedRetries/" + type).c_str(), tiltedRetries, type);
        }
        benchmark::RegisterBenchmark(("bareSolveIk/" + type).c_str(), bareSolveIk, type);
        benchmark::RegisterBenchmark(("kdlLma/" + type).c_str(), kdlLma, type);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The ratios need the times that the reporter collects during the run, so they can only be
    // printed after it.
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
