# Sourced by the set-up scripts: runs their long steps with the whole output in one log file
# and shows only what a reader needs: a progress line at every tenth of the way, and what
# failed. Set LOG to the log file's path before calling; each step appends to it.

# Configures build/ as both set-up scripts build it, with any further settings given. The
# settings that decide what is built are given every time: CMake keeps a folder's settings,
# and one left off there by another configure (tests off for a plain link of the libraries,
# a sanitizer) would leave test programs out of the build while ctest ran their old copies.
configure_build() {
  local settings=(-S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORPELIN_BUILD_TESTS=ON
    -DVORPELIN_BUILD_BENCH=ON -DVORPELIN_SANITIZE= -DVORPELIN_FUZZ=OFF "$@")
  echo "=== $ cmake ${settings[*]}" >>"$LOG"
  cmake "${settings[@]}" >>"$LOG" 2>&1 ||
    { tail -n 30 "$LOG"; echo "cmake failed; the whole output is in $LOG"; return 1; }
}

# Runs a build command ("cmake --build ..."), showing "<what>: NN%" from make's progress.
# On failure shows the compiler's error lines and the end of the output.
logged_build() {
  local what=$1
  shift
  echo "=== $ ${*}" >>"$LOG"
  local status=0
  {
    "$@" 2>&1 | tee -a "$LOG" | awk -v what="$what" '
    match($0, /^\[ *[0-9]+%\]/) {
      percent = substr($0, RSTART + 1, RLENGTH - 3) + 0
      if (int(percent / 10) > shown) { shown = int(percent / 10); print what ": " shown * 10 "%"; fflush() }
    }'
    status=${PIPESTATUS[0]}
  } || true
  if [ "$status" -ne 0 ]; then
    echo "$what failed; its errors:"
    grep -E 'error|Error|\*\*\*' "$LOG" | tail -n 40 || true
    echo "The whole output is in $LOG"
  fi
  return "$status"
}

# Runs ctest with the arguments given. Shows "tests: <done>/<all>" at every tenth, each test
# that failed with its output, and ctest's closing summary.
logged_ctest() {
  echo "=== $ ctest --output-on-failure ${*}" >>"$LOG"
  local status=0
  {
    ctest --output-on-failure "$@" 2>&1 | tee -a "$LOG" | awk '
    function isStatus(line) { return line ~ /^ *[0-9]+\/[0-9]+ Test +#[0-9]+:/ }
    /^[0-9]+% tests passed/ { summary = 1 }
    /^No tests were found/ { print; fflush(); next }
    summary { print; fflush(); next }
    /^ *Start +[0-9]+:/ { failing = 0; next }
    isStatus($0) {
      split($1, count, "/")
      if (int(count[1] * 10 / count[2]) > shown) {
        shown = int(count[1] * 10 / count[2])
        print "tests: " count[1] "/" count[2]
      }
      failing = $0 !~ /(Passed|\*\*\*Skipped) +[0-9.]+ sec$/
      if (failing) print
      fflush()
      next
    }
    failing { print; fflush() }'
    status=${PIPESTATUS[0]}
  } || true
  [ "$status" -eq 0 ] || echo "The whole output is in $LOG"
  return "$status"
}
