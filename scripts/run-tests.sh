#!/bin/bash
# Installs what is missing, builds everything and runs every test. Shows progress, the tests
# that failed with their output, and ctest's summary; the whole output goes to
# build/run-tests.log. Extra CMake settings may be given in CMAKE_EXTRA (CI gives -DVORPELIN_WERROR=ON),
# and the number of jobs in JOBS (default: one per processor).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/steps.sh
bash scripts/install-deps.sh
mkdir -p build
LOG=build/run-tests.log
: >"$LOG"
echo "Building everything and running the tests; the whole output goes to $LOG"
echo "=== $ cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CMAKE_EXTRA:-}" >>"$LOG"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CMAKE_EXTRA:-} >>"$LOG" 2>&1 ||
  { tail -n 30 "$LOG"; echo "cmake failed; the whole output is in $LOG"; exit 1; }
logged_build build cmake --build build -j"${JOBS:-$(nproc)}"
logged_ctest --test-dir build -j"${JOBS:-$(nproc)}"
