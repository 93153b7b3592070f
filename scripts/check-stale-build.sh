#!/bin/bash
# Runs the test command given (bash scripts/run-tests.sh) on build/ configured as other
# configures may leave it: tests and benchmarks off, as for a plain link of the libraries,
# and a sanitizer on, which leaves the benchmarks out. CMake keeps those settings, and a test
# command that kept them too would build no test program while ctest ran the old ones, or
# none. Fails unless the command's build, logged in build/run-tests.log, brought every test
# program and benchmark up to date and ctest ran every test it registered.
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: check-stale-build.sh <test command...>" >&2; exit 2; }
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
log=build/run-tests.log

echo "Configuring build/ with the tests and benchmarks off and a sanitizer on, then running: $*"
cmake -S . -B build -DVORPELIN_BUILD_TESTS=OFF -DVORPELIN_BUILD_BENCH=OFF \
  -DVORPELIN_SANITIZE=address ${CMAKE_EXTRA:-} >/dev/null ||
  { echo "configuring build/ with the tests off failed"; exit 1; }
: >"$log"
"$@"

# Make says "Built target <name>" for each target of the build it brought up to date,
# whether or not it had to rebuild it.
programs=(library_example)
for folder in tests/*/; do
  if compgen -G "$folder*_test.cpp" >/dev/null; then programs+=("$(basename "$folder")_tests"); fi
done
for source in bench/*_bench.cpp; do programs+=("$(basename "$source" .cpp)"); done
missing=()
for program in "${programs[@]}"; do
  grep -qE "Built target $program\$" "$log" || missing+=("$program")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "FAILED: after a configure of build/ with the tests off, \"$*\" did not build: ${missing[*]}"
  exit 1
fi

registered=$(ctest --test-dir build -N | sed -n 's/^Total Tests: //p')
ran=$(sed -n 's/^[0-9]*% tests passed, .* out of //p' "$log")
if [ -z "$ran" ] || [ "$ran" != "$registered" ] || [ "$ran" -eq 0 ]; then
  echo "FAILED: ctest ran ${ran:-no} tests of the $registered that build/ registers"
  exit 1
fi
echo "After a configure of build/ with the tests off: ${#programs[@]} test programs and benchmarks built, $ran tests run"
