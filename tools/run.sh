#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it in the current folder, where it
# keeps its key file CODE.TBL.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

"$top/tools/deps.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKAKUREN_BENCH=OFF >/dev/null
cmake --build "$top/build" --target kakuren kakuren-cli
exec "$top/build/app/kakuren" "$@"
