#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs every test, with
# AddressSanitizer and UndefinedBehaviorSanitizer watching (as root, the hostile-folder suites
# also as an ordinary user); then builds the library and kakuren-cli alone, optimised and
# without Qt, and runs their tests. JOBS sets the number of parallel jobs (default: every
# processor).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
cd "$top"

tools/deps.sh

for preset in asan cli-only; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
  # As root, the hostile-folder suites run again as an ordinary user (see the script).
  if [ "$preset" = asan ] && [ "$(id -u)" -eq 0 ]; then tools/test-as-user.sh build/asan; fi
done
