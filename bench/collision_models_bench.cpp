// Loading a robot's collision models: readRobotCollisionModels of a seven-file (base and six links)
// robot with meshes of 20k triangles per file, cold (empty cache: every file read by Assimp and built
// into an FCL tree, one task per file on the global thread pool) and warm (every file cached), beside
// the same files loaded one after the other on the calling thread. Goals: cold at least 3x faster than
// sequential on this machine's cores, warm under 1 ms.
#include <memory>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <orvo_app_util/error_desc.h>
#include <orvo_app_util/robot_resource_path.h>
#include <orvo_collision_model_manager/collision_model_cache.h>

#include <orvo/robot_collision_models.h>
#include <orvo/robot_kinematics.h>

#include "support/test_meshes.h"

namespace {

using namespace orvo;

const QString kRobot = QStringLiteral("kuka_bench");

struct Fixture
{
    Fixture()
    {
        const QString dir = library.path() + "/kuka/" + kRobot + "/";
        QDir().mkpath(dir + "stl");
        QFile::copy(QStringLiteral(ORVO_SAMPLE_ROBOT_LIBRARY_DIR "kuka/kuka_kr6r900sixx/kuka_kr6r900sixx_algo.json"),
                    dir + "kuka_bench_algo.json");
        const QByteArray mesh = test::cylinderStlBinary(5000); // 20000 triangles
        for (int i = 0; i < 7; ++i) {
            QFile file(dir + QStringLiteral("stl/%1.stl").arg(i));
            file.open(QIODevice::WriteOnly);
            file.write(mesh);
            readers.push_back({file.fileName(), {}, {}});
        }
        setRobotResourcePath(library.path());
        ErrorDesc error;
        model.reset(RobotKinematics::create(kRobot.toStdString(), error));
    }

    QTemporaryDir library;
    std::unique_ptr<RobotKinematics> model;
    std::vector<LazyFileReader> readers;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void purgeAll()
{
    purgeCollisionModelCaches([](collision::GeometryType, const QString&) { return true; });
}

void BM_ReadRobotCollisionModelsCold(benchmark::State& state)
{
    Fixture& f = fixture();
    std::vector<collision::CollisionGeometry<float>> entries;
    for (auto _ : state) {
        state.PauseTiming();
        purgeAll();
        state.ResumeTiming();
        benchmark::DoNotOptimize(f.model->readRobotCollisionModels(kRobot, entries));
    }
    if (entries.size() != 7)
        state.SkipWithError("the robot did not load");
}
BENCHMARK(BM_ReadRobotCollisionModelsCold)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadSameFilesSequentially(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        purgeAll();
        state.ResumeTiming();
        for (const LazyFileReader& reader : f.readers) {
            QString error;
            benchmark::DoNotOptimize(loadCollisionModelToCache(reader, collision::GeometryType::RobotLink, 1.0, error));
        }
    }
}
BENCHMARK(BM_LoadSameFilesSequentially)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadRobotCollisionModelsWarm(benchmark::State& state)
{
    Fixture& f = fixture();
    std::vector<collision::CollisionGeometry<float>> entries;
    f.model->readRobotCollisionModels(kRobot, entries);
    for (auto _ : state)
        benchmark::DoNotOptimize(f.model->readRobotCollisionModels(kRobot, entries));
}
BENCHMARK(BM_ReadRobotCollisionModelsWarm)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The loader's debug line would be printed on every iteration.
    QLoggingCategory::setFilterRules(QStringLiteral("Robot library.debug=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
