#!/usr/bin/env bash
# Builds the libFuzzer target of the configuration reader with clang, ASan and UBSan in
# build-fuzz/ and runs it for a bounded time (FUZZ_SECONDS, default 60). Any finding (crash,
# sanitizer report, leak, time-out) fails the script and leaves its input in build-fuzz/.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

SECONDS_TO_RUN="${FUZZ_SECONDS:-60}"
WERROR=OFF
if [ "${CI:-}" = "true" ]; then WERROR=ON; fi

cmake -S . -B build-fuzz -G Ninja \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" \
  -DSORVANE_SANITIZE=address -DSORVANE_BUILD_TESTS=OFF -DSORVANE_BUILD_FUZZ=ON \
  -DSORVANE_WERROR="$WERROR"
cmake --build build-fuzz --target fuzz_json -j "${SORVANE_JOBS:-$(nproc)}"

# The committed seeds stay untouched: new inputs go to the working corpus.
WORK="build-fuzz/corpus-json"
mkdir -p "$WORK"
# Full stacks at allocation: the one suppressed leak (inside Qt) is matched by its caller.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}:halt_on_error=1:fast_unwind_on_malloc=0"
export LSAN_OPTIONS="suppressions=$ROOT/tests/fuzz/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

set +e
build-fuzz/tests/fuzz/fuzz_json \
  -max_total_time="$SECONDS_TO_RUN" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -print_final_stats=1 -dict=tests/fuzz/json.dict -artifact_prefix=build-fuzz/ \
  "$WORK" tests/fuzz/corpus > build-fuzz/fuzz-json.log 2>&1
status=$?
set -e
grep -E '^(INFO: seed|#[0-9]+ +(INITED|DONE)|stat::|==[0-9]+==|SUMMARY)' build-fuzz/fuzz-json.log | tail -n 20 || true
if [ "$status" -ne 0 ]; then
  echo "fuzz_json: finding (exit $status); see build-fuzz/fuzz-json.log" >&2
  exit "$status"
fi
echo "fuzz_json: $(grep -E '^stat::number_of_executed_units' build-fuzz/fuzz-json.log | awk '{print $2}') executions in ${SECONDS_TO_RUN} s, no finding"
