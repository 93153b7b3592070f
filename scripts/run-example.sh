#!/bin/bash
# Installs what is missing, builds the filter and runs it on the bundled example: the rules
# file examples/vorpelin.regex and the queue files in examples/queue/. Shows progress and
# the exchange; the build's whole output goes to build/run-example.log. JOBS sets the number
# of build jobs (default: one per processor).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/steps.sh
bash scripts/install-deps.sh
mkdir -p build
LOG=build/run-example.log
: >"$LOG"
echo "Building the filter; the whole output goes to $LOG"
configure_build
logged_build build cmake --build build -j"${JOBS:-$(nproc)}" --target vorpelin
echo
bash examples/run.sh build/filter/vorpelin
