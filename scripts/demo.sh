#!/usr/bin/env bash
# Sets up the machine, builds the library and runs the example program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release --parallel "$(nproc)" --target orvo_demo
./build/release/examples/orvo_demo "$@"
