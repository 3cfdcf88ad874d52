#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it as the desktop menu does: its key
# file CODE.TBL lives in the user's data folder (~/.local/share/kakuren), never in the source
# tree. JOBS sets the number of parallel jobs.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}

"$top/tools/deps.sh"
(cd "$top" && cmake --preset release >/dev/null &&
  cmake --build --preset release -j "$jobs" --target kakuren kakuren-cli)
exec "$top/build/release/app/kakuren" --data-folder "$@"
