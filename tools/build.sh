#!/usr/bin/env bash
# Configures and builds in Release into ./build: everything, or only the
# targets CORVANE_TARGETS names (separated by spaces).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
read -r -a targets <<< "${CORVANE_TARGETS:-}"
cmake --build build --parallel "$(nproc)" ${targets[@]/#/--target=}
