#!/usr/bin/env bash
# Sets up the machine, builds everything (tests and benchmarks) and runs the test suite, then builds
# the tests again under AddressSanitizer and UndefinedBehaviorSanitizer and runs them once more.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

bash scripts/setup.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVO_BUILD_BENCHMARKS=ON
cmake --build build/release --parallel "$jobs"
ctest --test-dir build/release --output-on-failure --parallel "$jobs"

# The installed package must be usable by a project that only calls find_package.
rm -rf build/install build/consumer
cmake --install build/release --prefix build/install > /dev/null
cmake -S tests/packaging -B build/consumer -G Ninja -DCMAKE_PREFIX_PATH="$PWD/build/install"
cmake --build build/consumer
./build/consumer/orvo_consumer

cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVO_SANITIZE=ON -DORVO_BUILD_EXAMPLES=OFF
cmake --build build/sanitize --parallel "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp" \
  ctest --test-dir build/sanitize --output-on-failure --parallel "$jobs"

# The concurrent model loading under ThreadSanitizer: the library and only the tests that run threads.
tsan_flags=(-DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread
  -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread)
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVO_BUILD_EXAMPLES=OFF "${tsan_flags[@]}"
cmake --build build/tsan --parallel "$jobs" --target platform_collision_model_cache_test \
  robot_library_model_readers_test robot_library_robot_collision_models_test
TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/scripts/tsan.supp" ctest --test-dir build/tsan --output-on-failure \
  --parallel "$jobs" -R "^(CollisionModelCache|GetRobotModelReaders|CheckModelsCount|LoadModelsUsingReaders|CollisionNames|PoseToAffine3f|ReadRobotCollisionModels|RobotCollisionModels)"
