// The cost of a sampled, timed and solved line against the IK calls it is made of: sampling, timing
// and bookkeeping should vanish beside the IK.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <orvo/robot_kinematics.h>
#include <orvo/trajectory.h>
#include <orvo/value_operators.h>
#include <orvo_app_util/error_desc.h>

namespace {

using namespace orvo;

// A 1 m line across the front of a sample robot (reach 1.9 m), sampled every millimetre, with a tool
// 0.1 m out on the flange.
struct LineFixture
{
    LineFixture()
    {
        ErrorDesc error;
        model.reset(RobotKinematics::create("abb_irb6660", error));
        if (!model) {
            std::fprintf(stderr, "cannot load the sample robot: %s\n", qPrintable(error.title));
            std::exit(1);
        }
        seed = Jps{0.0, 0.0, 0.0, 0.0, 1.0, 0.0};
        const Pose centre = model->calcFlangeFk(seed) * tcpInFlange;
        from = Pose(centre.position() + OVector3d(0.0, -0.5, 0.0), centre.orientation());
        to = Pose(centre.position() + OVector3d(0.0, 0.5, 0.0), centre.orientation());
        const Trajectory line = calcTrajLine(model.get(), tcpInFlange.inverse(), from, to, seed, kVel, kAcc, kStep, false);
        for (const Pose& tcp : line.tcpPoses())
            flangePoses.push_back(tcp * tcpInFlange.inverse());
        if (flangePoses.size() != 1000) {
            std::fprintf(stderr, "the line solved %zu samples instead of 1000\n", flangePoses.size());
            std::exit(1);
        }
    }

    static constexpr double kVel = 0.5;
    static constexpr double kAcc = 2.0;
    static constexpr double kStep = 0.001;
    std::unique_ptr<RobotKinematics> model;
    Pose tcpInFlange = Pose(OVector3d(0.0, 0.0, 0.1));
    Pose from;
    Pose to;
    Jps seed;
    std::vector<Pose> flangePoses; ///< the flange poses the line solves, in order
};

const LineFixture& fixture()
{
    static const LineFixture f;
    return f;
}

void BM_CalcTrajLine(benchmark::State& state)
{
    const LineFixture& f = fixture();
    const Pose flangeInTcp = f.tcpInFlange.inverse();
    size_t samples = 0;
    for (auto _ : state) {
        Trajectory traj = calcTrajLine(f.model.get(), flangeInTcp, f.from, f.to, f.seed, LineFixture::kVel,
                                       LineFixture::kAcc, LineFixture::kStep, false);
        samples = traj.size();
        benchmark::DoNotOptimize(traj);
    }
    state.counters["samples"] = double(samples);
    state.counters["per_sample"] =
        benchmark::Counter(double(samples), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CalcTrajLine)->Unit(benchmark::kMicrosecond);

// The same IK calls alone: each flange pose of the line, seeded with the previous solution.
void BM_IkCallsOfTheLine(benchmark::State& state)
{
    const LineFixture& f = fixture();
    for (auto _ : state) {
        Jps seed = f.seed;
        for (const Pose& flange : f.flangePoses) {
            const Jps q = f.model->calcJpsFlangeIk(flange, seed, 0);
            if (q.count() != 0)
                seed = q;
        }
        benchmark::DoNotOptimize(seed);
    }
    state.counters["samples"] = double(f.flangePoses.size());
    state.counters["per_sample"] = benchmark::Counter(double(f.flangePoses.size()),
                                                      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_IkCallsOfTheLine)->Unit(benchmark::kMicrosecond);

/// The console report, remembering each benchmark's time for the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "mean")
                m_times[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatio() const
    {
        const auto line = m_times.find("BM_CalcTrajLine");
        const auto ik = m_times.find("BM_IkCallsOfTheLine");
        if (line != m_times.end() && ik != m_times.end() && ik->second > 0.0)
            std::printf("calcTrajLine / its IK calls: %.2f times the time (at most 1.2 expected)\n", line->second / ik->second);
    }

private:
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio();
    benchmark::Shutdown();
    return 0;
}
