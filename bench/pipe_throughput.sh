#!/bin/bash
# Requests per second of the whole filter program through pipes on the example workload:
# the example rules beside the binary and the example queue files, requested in turn.
# Both standard input and standard output are pipes, as under the mail server. The same
# number of lines piped through cat, measured in the same run, is the baseline.
# Usage: bench/pipe_throughput.sh [build/filter/vorpelin] [requests]
set -euo pipefail
filter=$(realpath "${1:-build/filter/vorpelin}")
count=${2:-50000}
cd "$(dirname "$0")/../examples"
requests=$(mktemp)
trap 'rm -f "$requests"' EXIT
files=(queue/*.msg)
awk -v n="$count" -v list="${files[*]}" 'BEGIN { k = split(list, f, " "); print "1 INTF 3";
  for (i = 2; i <= n + 1; i++) print i " FILE " f[(i % k) + 1] }' > "$requests"

# Times are read in nanoseconds and reckoned in shell arithmetic (64 bits), so nothing
# beyond bash, awk and coreutils is needed.
now() { date +%s%N; }
seconds() { printf '%d.%03d' $(($1 / 1000000000)) $(($1 % 1000000000 / 1000000)); }
start=$(now); cat "$requests" | cat | cat > /dev/null; base=$(($(now) - start))
start=$(now); lines=$(cat "$requests" | "$filter" | wc -l); took=$(($(now) - start))
[ "$took" -gt 0 ] || took=1
echo "$count requests over ${#files[@]} example messages: $(seconds "$took")s," \
     "$((count * 1000000000 / took)) requests/s;" \
     "$lines lines answered; bare pipe of the same lines $(seconds "$base")s"
