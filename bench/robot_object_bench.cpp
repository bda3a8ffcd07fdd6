// The cost of the robot object's IK against its model's own flange IK on the same targets: the object
// layer (the TCP-to-flange composition and the call) must stay a small part of the whole.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include <orvo/robot_kinematics.h>
#include <orvo/robot_object.h>
#include <orvo/value_operators.h>

#include "support/random.h"

namespace {

using namespace orvo;

struct Fixture
{
    Fixture() : robot(QStringLiteral("kuka_kr6r900sixx"), QStringLiteral("bench"))
    {
        robot.setTcpInFlange(Pose(OVector3d(0.02, -0.01, 0.15), OQuaternion::fromRpy(0.0, 0.3, 0.5)));
        const RobotKinematics& model = *robot.kinematics();
        test::Random random(42);
        while (tcpPoses.size() < kCount) {
            Jps q;
            for (const RobotJoint& joint : model.joints())
                q.push_back(random.uniform(joint.softLimit.lower, joint.softLimit.upper));
            const Pose tcp = robot.calcTcpFk(q);
            if (robot.calcJps(tcp, q, 0).empty())
                continue; // keep the targets that have a solution, so both sides do the same work
            seeds.push_back(q);
            tcpPoses.push_back(tcp);
            flangePoses.push_back(tcp * robot.flangeInTcp());
        }
    }
    static constexpr size_t kCount = 256; // a power of two, so the index wraps with a mask
    RobotObject robot;
    std::vector<Jps> seeds;
    std::vector<Pose> tcpPoses;
    std::vector<Pose> flangePoses;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_RobotObjectCalcJps(benchmark::State& state)
{
    Fixture& f = fixture();
    size_t i = 0;
    for (auto _ : state) {
        const size_t k = i++ & (Fixture::kCount - 1);
        benchmark::DoNotOptimize(f.robot.calcJps(f.tcpPoses[k], f.seeds[k], 0));
    }
}
BENCHMARK(BM_RobotObjectCalcJps);

void BM_ModelCalcJpsFlangeIk(benchmark::State& state)
{
    Fixture& f = fixture();
    const RobotKinematics& model = *f.robot.kinematics();
    size_t i = 0;
    for (auto _ : state) {
        const size_t k = i++ & (Fixture::kCount - 1);
        benchmark::DoNotOptimize(model.calcJpsFlangeIk(f.flangePoses[k], f.seeds[k], 0));
    }
}
BENCHMARK(BM_ModelCalcJpsFlangeIk);

} // namespace

BENCHMARK_MAIN();
