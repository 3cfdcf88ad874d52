#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer) in
# build-fuzz and runs each for SECONDS (default 60) over a copy of its seed corpus. Exits
# non-zero if any target crashes or fails a check; the input that did it is kept in
# build-fuzz/artifacts and the fuzzer's report in build-fuzz/logs.
#   tools/fuzz.sh [SECONDS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
case $seconds in
  '' | *[!0-9]* | 0) echo "usage: $0 [SECONDS], SECONDS at least 1" >&2; exit 2 ;;
esac
targets=(key_file text_converter codec cli_stream text_file resolve_path)
# The longest input each target is given. Past these, an input only costs more: a key file is
# 1,208 bytes and the reader looks no further; a path is spelled from the first 16 bytes; the
# converters' blocks and chunks are at most 64 bytes, so 512 bytes hold many of each and the
# pieces between them. Text files keep libFuzzer's own default.
declare -A max_len=([key_file]=1280 [text_converter]=512 [codec]=512 [cli_stream]=512
  [text_file]=4096 [resolve_path]=16)
build=$top/build-fuzz

install() {
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: $*"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$@"
}

missing=()
for p in clang cmake ninja-build libgtest-dev libgmock-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] || install "${missing[@]}"

# Temporary folders go with the script, also when it is interrupted.
probe=$(mktemp -d)
work=""
trap 'rm -rf "$probe" ${work:+"$work"}' EXIT
trap 'exit 1' HUP INT TERM

# libFuzzer's runtime comes in a package of its own, named after clang's major version.
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' \
  >"$probe/probe.cpp"
if ! clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" \
  2>/dev/null; then
  install "libclang-rt-$(clang++ -dumpversion | cut -d. -f1)-dev"
fi

CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKAKUREN_FUZZ=ON -DKAKUREN_GUI=OFF -DKAKUREN_BENCH=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

# The runs work on copies, so that the committed seeds never change.
work=$(mktemp -d)
mkdir -p "$build/artifacts" "$build/logs"
failed=()
for t in "${targets[@]}"; do
  cp -R "$top/fuzz/corpus/$t" "$work/$t"
  log=$build/logs/$t.log
  echo "fuzz_$t: ${seconds}s"
  if UBSAN_OPTIONS=print_stacktrace=1 "$build/fuzz/fuzz_$t" -max_total_time="$seconds" \
    -max_len="${max_len[$t]}" -timeout=30 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$t-" \
    "$work/$t" >"$log" 2>&1; then
    grep -E '^#[0-9]+.*DONE|^stat::number_of_executed_units' "$log" || true
  else
    failed+=("$t")
    tail -n 40 "$log"
    echo "fuzz_$t FAILED (report: $log)"
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing failed: ${failed[*]}"
  exit 1
fi
echo "fuzzing: all ${#targets[@]} targets ran ${seconds}s without a fault"
