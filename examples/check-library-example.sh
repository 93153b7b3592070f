#!/bin/bash
# Runs the library example on the example server folder and fails, showing the difference,
# when its output is not library_example.out.
set -euo pipefail
program=${1:?usage: check-library-example.sh path/to/library_example}
here=$(dirname "$0")
diff -u "$here/library_example.out" <("$program" "$here/server")
echo "library_example: output as expected"
