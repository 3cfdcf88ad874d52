#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs every test, with
# AddressSanitizer and UndefinedBehaviorSanitizer watching; then builds the library and
# kakuren-cli alone, optimised and without Qt, and runs their tests. JOBS sets the number of
# parallel jobs (default: every processor).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
cd "$top"

tools/deps.sh

for preset in asan cli-only; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
