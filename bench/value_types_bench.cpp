// The cost of the value layer against Eigen's own rigid transforms on the same inputs.
#include <vector>

#include <benchmark/benchmark.h>

#include <orvo/value_operators.h>

#include "support/random.h"

namespace {

using namespace orvo;

// Element i of isometries is the same transform as element i of poses, so both sides of a
// comparison work on equal inputs.
struct Inputs
{
    Inputs()
    {
        // The fixed seed repeats the same inputs in every run.
        test::Random random(42);
        for (int i = 0; i < kCount; ++i) {
            poses.push_back(random.pose(1.0));
            isometries.push_back(poses.back().toAffineEigen());
            vectors.emplace_back(random.uniform(-1, 1), random.uniform(-1, 1), random.uniform(-1, 1));
        }
    }
    static constexpr int kCount = 256; // a power of two, so the index wraps with a mask
    std::vector<Pose> poses;
    std::vector<Eigen::Isometry3d> isometries;
    std::vector<OVector3d> vectors;
};

const Inputs& inputs()
{
    // Built on the first call, which each benchmark makes before its timed loop.
    static const Inputs in;
    return in;
}

void BM_PoseComposition(benchmark::State& state)
{
    const auto& in = inputs();
    size_t i = 0;
    for (auto _ : state) {
        // Neighbouring poses are composed; at i = 255 the second index is 256 & 255 = 0, so the
        // last pose pairs with the first.
        Pose result = in.poses[i & (Inputs::kCount - 1)] * in.poses[(i + 1) & (Inputs::kCount - 1)];
        benchmark::DoNotOptimize(result);
        ++i;
    }
}
BENCHMARK(BM_PoseComposition);

void BM_EigenIsometryComposition(benchmark::State& state)
{
    const auto& in = inputs();
    size_t i = 0;
    for (auto _ : state) {
        Eigen::Isometry3d result = in.isometries[i & (Inputs::kCount - 1)] * in.isometries[(i + 1) & (Inputs::kCount - 1)];
        benchmark::DoNotOptimize(result);
        ++i;
    }
}
BENCHMARK(BM_EigenIsometryComposition);

void BM_QuaternionRotatedVector(benchmark::State& state)
{
    const auto& in = inputs();
    size_t i = 0;
    for (auto _ : state) {
        OVector3d result = in.poses[i & (Inputs::kCount - 1)].orientation().rotatedVector(in.vectors[i & (Inputs::kCount - 1)]);
        benchmark::DoNotOptimize(result);
        ++i;
    }
}
BENCHMARK(BM_QuaternionRotatedVector);

void BM_EigenIsometryRotatedVector(benchmark::State& state)
{
    const auto& in = inputs();
    size_t i = 0;
    for (auto _ : state) {
        // linear() leaves out the translation, so this matches the pure rotation of
        // rotatedVector(). The explicit Vector3d forces Eigen to evaluate the product, where auto
        // would only hold an unevaluated expression.
        Eigen::Vector3d result = in.isometries[i & (Inputs::kCount - 1)].linear() * in.vectors[i & (Inputs::kCount - 1)].toEigen();
        benchmark::DoNotOptimize(result);
        ++i;
    }
}
BENCHMARK(BM_EigenIsometryRotatedVector);

void BM_EigenQuaternionRotatedVector(benchmark::State& state)
{
    const auto& in = inputs();
    // The quaternions are converted before the loop so that this conversion is not timed.
    std::vector<Eigen::Quaterniond> rotations;
    for (const Pose& pose : in.poses)
        rotations.push_back(pose.orientation().toEigen());
    size_t i = 0;
    for (auto _ : state) {
        Eigen::Vector3d result = rotations[i & (Inputs::kCount - 1)] * in.vectors[i & (Inputs::kCount - 1)].toEigen();
        benchmark::DoNotOptimize(result);
        ++i;
    }
}
BENCHMARK(BM_EigenQuaternionRotatedVector);

} // namespace

// Supplies the main function that runs the benchmarks registered above.
BENCHMARK_MAIN();
