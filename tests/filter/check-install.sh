#!/bin/bash
# Installs the filter from the build folder given into a temporary prefix that already holds
# an administrator's rules file, as a mail host's /opt/vorpelin would. Fails unless the
# prefix then holds the program and that rules file alone, the rules file unchanged, and the
# program, started by its full path from another folder as the server starts it, reads the
# rules beside it and answers.
set -euo pipefail
usage="usage: check-install.sh path/to/cmake build-folder"
cmake=${1:?$usage}
build=${2:?$usage}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
mkdir -p "$prefix" "$work/queue"
printf 'BODY\n    Installed /installed/\n' >"$work/rules"
cp "$work/rules" "$prefix/vorpelin.regex"
printf 'Subject: x\n\ninstalled\n' >"$work/queue/1.msg"

"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; echo "cmake --install failed"; exit 1; }
found=$(cd "$prefix" && find . -mindepth 1 | sort | tr '\n' ' ')
[ "$found" = "./vorpelin ./vorpelin.regex " ] ||
  { echo "the prefix holds: $found; expected the program and the rules file alone"; exit 1; }
cmp "$work/rules" "$prefix/vorpelin.regex" ||
  { echo "the install changed the administrator's rules file"; exit 1; }

# The filter ends when its standard input closes; the time-out only keeps a hang from
# holding the test until ctest's own.
status=0
answers=$(cd "$work/queue" && printf '1 INTF 3\n2 FILE 1.msg\n' | timeout 120 "$prefix/vorpelin" -nosig 2>&1) ||
  status=$?
[ "$status" -eq 0 ] || { echo "$answers"; echo "the installed filter ended with status $status"; exit 1; }
for expected in '1 INTF 3' '2 ADDHEADER "X-Regex-Match: Installed"'; do
  grep -qxF "$expected" <<<"$answers" ||
    { echo "$answers"; echo "the installed filter did not answer: $expected"; exit 1; }
done
echo "installed filter: in place and answering"
