#!/bin/bash
# Builds examples/outside-project, a project that uses the libraries the way README says,
# in the folder given, then checks its program's output as check-library-example.sh does.
# Extra CMake settings may follow the folder.
set -euo pipefail
here=$(dirname "$0")
build=${1:?usage: check-outside-project.sh build-folder [cmake settings...]}
shift
log=$build.log
if ! { cmake -S "$here/outside-project" -B "$build" "$@" && cmake --build "$build" --parallel 2; } >"$log" 2>&1; then
  tail -n 40 "$log"
  echo "examples/outside-project did not build; the whole output is in $log"
  exit 1
fi
bash "$here/check-library-example.sh" "$build/library_example"
