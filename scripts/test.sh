#!/usr/bin/env bash
# Builds and runs every test for one preset (default: "default"; "asan" for the sanitizers).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
scripts/install-deps.sh
cmake --preset "$preset"
cmake --build --preset "$preset"
# As many tests at once as the machine has cores, unless CTEST_PARALLEL_LEVEL says otherwise.
ctest --preset "$preset" --parallel "${CTEST_PARALLEL_LEVEL:-$(nproc)}"
