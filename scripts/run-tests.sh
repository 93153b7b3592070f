#!/bin/bash
# Installs what is missing, builds everything in build/ and runs every test, whatever an
# earlier configure of build/ left off. Shows progress, the tests that failed with their
# output, and ctest's summary; the whole output goes to build/run-tests.log. Extra CMake
# settings may be given in CMAKE_EXTRA (CI gives -DVORPELIN_WERROR=ON), and the number of
# jobs in JOBS (default: one per processor).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/steps.sh
bash scripts/install-deps.sh
mkdir -p build
LOG=build/run-tests.log
: >"$LOG"
echo "Building everything and running the tests; the whole output goes to $LOG"
configure_build ${CMAKE_EXTRA:-}
logged_build build cmake --build build -j"${JOBS:-$(nproc)}"
logged_ctest --test-dir build --no-tests=error -j"${JOBS:-$(nproc)}"
