// IK of the UR-like, Kawasaki BX250L and ARX sample arms (closed form, all solutions) and of the two ABB
// sample arms (KDL's Levenberg-Marquardt solver from seeds) against one KDL ChainIkSolverPos_LMA solve from
// a nearby seed on the same geometry and targets. Prints the ratio of the times per pose and, for the
// numerical arms, the share of targets solved.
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

constexpr size_t kPoseCount = 256;
/// Seeds of the numerical solvers lie this far from the answer in every joint [rad].
constexpr double kSeedOffset = 0.05;

KDL::Frame toKdl(const Pose& pose)
{
    const OQuaternion& q = pose.orientation();
    return KDL::Frame(KDL::Rotation::Quaternion(q.x(), q.y(), q.z(), q.w()),
                      KDL::Vector(pose.position().x(), pose.position().y(), pose.position().z()));
}

void addJoint(KDL::Chain& chain, const Pose& origin, const OVector3d& axis)
{
    chain.addSegment(KDL::Segment(KDL::Joint(KDL::Joint::None), toKdl(origin)));
    chain.addSegment(KDL::Segment(KDL::Joint("", KDL::Vector::Zero(), KDL::Vector(axis.x(), axis.y(), axis.z()), KDL::Joint::RotAxis)));
}

/// The model's joints as a KDL chain, the base pose first and the flange last. The BX250L's elbow pivot,
/// which turns back by J2, becomes a joint of its own after J2 (KDL couples no joints).
KDL::Chain toKdlChain(const RobotKinematics& model, bool elbowPivot)
{
    KDL::Chain chain;
    chain.addSegment(KDL::Segment(KDL::Joint(KDL::Joint::None), toKdl(model.basePoseInRobotFrame())));
    const Jps zero(model.dof());
    const std::vector<Pose> frames = model.calcTransformOfJoints(zero);
    for (size_t i = 0; i < model.dof(); ++i) {
        const RobotJoint& joint = model.joints()[i];
        addJoint(chain, joint.origin, joint.axis);
        if (elbowPivot && i == 1)
            addJoint(chain, frames[1].inverse() * frames[7], joint.axis);
    }
    const Pose flangeInLastJoint = frames.at(model.dof() - 1u).inverse() * model.calcFlangeFk(zero);
    chain.addSegment(KDL::Segment(KDL::Joint(KDL::Joint::None), toKdl(flangeInLastJoint)));
    return chain;
}

struct Problem
{
    std::unique_ptr<RobotKinematics> model;
    std::vector<Pose> targets;
    std::vector<Jps> answers;
    std::vector<Jps> seeds;
    bool elbowPivot = false;
};

const Problem& problem(const std::string& type)
{
    static std::map<std::string, Problem> problems;
    auto found = problems.find(type);
    if (found != problems.end())
        return found->second;
    Problem& p = problems[type];
    ErrorDesc error;
    p.model.reset(RobotKinematics::create(type, error));
    if (!p.model) {
        std::fprintf(stderr, "cannot load the sample robot %s: %s\n", type.c_str(), qPrintable(error.title));
        std::exit(1);
    }
    p.elbowPivot = p.model->algoType() == RobotKinematics::AlgoType::KawasakiBX250L;
    test::Random random(4118);
    while (p.targets.size() < kPoseCount) {
        Jps q(6);
        for (uint8_t i = 0; i < 6; ++i) {
            const RangeF& limit = p.model->joints()[i].softLimit;
            q[i] = random.uniform(limit.lower, limit.upper);
        }
        Jps seed = q;
        for (uint8_t i = 0; i < 6; ++i)
            seed[i] += random.uniform(-kSeedOffset, kSeedOffset);
        p.targets.push_back(p.model->calcFlangeFk(q));
        p.answers.push_back(q);
        p.seeds.push_back(seed);
    }
    return p;
}

double maxOf(const std::vector<double>& values)
{
    return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
}

void calcAllFlangeIkSolution(benchmark::State& state, const std::string& type)
{
    const Problem& p = problem(type);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(p.model->calcAllFlangeIkSolution(p.targets[i], p.seeds[i]));
        i = (i + 1) % kPoseCount;
    }
}

/// calcJpsFlangeIk from the near seed, or with an empty reference; counts the targets solved.
void calcJpsFlangeIk(benchmark::State& state, const std::string& type, bool nearSeed)
{
    const Problem& p = problem(type);
    size_t i = 0;
    int64_t solved = 0;
    for (auto _ : state) {
        const Jps s = p.model->calcJpsFlangeIk(p.targets[i], nearSeed ? p.seeds[i] : Jps(), 0);
        solved += s.count() > 0;
        benchmark::DoNotOptimize(s);
        i = (i + 1) % kPoseCount;
    }
    state.counters["solved"] = benchmark::Counter(static_cast<double>(solved) / static_cast<double>(state.iterations()));
}

void kdlChainIkSolverPosLma(benchmark::State& state, const std::string& type, double eps)
{
    const Problem& p = problem(type);
    const KDL::Chain chain = toKdlChain(*p.model, p.elbowPivot);
    KDL::ChainIkSolverPos_LMA solver(chain, eps, 500, 1e-15);
    std::vector<KDL::Frame> targets;
    std::vector<KDL::JntArray> seeds;
    for (size_t k = 0; k < kPoseCount; ++k) {
        targets.push_back(toKdl(p.targets[k]));
        const Jps d = p.model->decoupleJps(p.seeds[k]);
        KDL::JntArray seed(chain.getNrOfJoints());
        unsigned j = 0;
        for (uint8_t i = 0; i < 6; ++i) {
            seed(j++) = d[i];
            if (p.elbowPivot && i == 1)
                seed(j++) = -d[i];
        }
        seeds.push_back(seed);
    }
    KDL::JntArray result(chain.getNrOfJoints());
    size_t i = 0;
    int64_t converged = 0;
    for (auto _ : state) {
        converged += solver.CartToJnt(seeds[i], targets[i], result) >= 0;
        benchmark::DoNotOptimize(result.data.data());
        i = (i + 1) % kPoseCount;
    }
    state.counters["solved"] = benchmark::Counter(static_cast<double>(converged) / static_cast<double>(state.iterations()));
}

const char* const kClosedForm[] = {"ur_ur5", "kawasaki_bx250l", "arx_x5a"};
const char* const kNumerical[] = {"abb_crb1810", "abb_crb1820"};

void registerAll()
{
    for (const char* type : kClosedForm) {
        benchmark::RegisterBenchmark((std::string("calcAllFlangeIkSolution/") + type).c_str(), calcAllFlangeIkSolution, type)
            ->ComputeStatistics("max", maxOf);
        benchmark::RegisterBenchmark((std::string("kdlChainIkSolverPosLma/") + type).c_str(), kdlChainIkSolverPosLma, type, 1e-10)
            ->ComputeStatistics("max", maxOf);
    }
    for (const char* type : kNumerical) {
        benchmark::RegisterBenchmark((std::string("calcJpsFlangeIkNearSeed/") + type).c_str(), calcJpsFlangeIk, type, true);
        benchmark::RegisterBenchmark((std::string("calcJpsFlangeIkEmptyReference/") + type).c_str(), calcJpsFlangeIk, type, false);
        // The same solver settings as the models use.
        benchmark::RegisterBenchmark((std::string("kdlChainIkSolverPosLma/") + type).c_str(), kdlChainIkSolverPosLma, type, 1e-5);
    }
}

/// The console report, with the ratios of the recorded times per call at the end.
class RatioReporter : public bench::RecordingReporter
{
public:
    void printRatios() const
    {
        for (const char* type : kClosedForm)
            print("calcAllFlangeIkSolution", type);
        for (const char* type : kNumerical) {
            print("calcJpsFlangeIkNearSeed", type);
            print("calcJpsFlangeIkEmptyReference", type);
        }
    }

private:
    void print(const std::string& name, const std::string& type) const
    {
        const double lma = time("kdlChainIkSolverPosLma/" + type);
        const double ours = time(name + "/" + type);
        if (lma >= 0.0 && ours > 0.0)
            std::printf("%s: ChainIkSolverPos_LMA / %s = %.2f\n", type.c_str(), name.c_str(), lma / ours);
    }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    registerAll();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
