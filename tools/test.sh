#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs every test;
# then runs the tests once more in a build with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$top/tools/deps.sh"

run_tests() {  # build folder, extra cmake options...
  local dir=$1
  shift
  cmake -S "$top" -B "$dir" -G Ninja -DKAKUREN_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300
}

run_tests "$top/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo
UBSAN_OPTIONS=print_stacktrace=1 \
  run_tests "$top/build-asan" -DCMAKE_BUILD_TYPE=Debug -DKAKUREN_SANITIZE=ON -DKAKUREN_BENCH=OFF
