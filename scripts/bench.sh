#!/usr/bin/env bash
# The two benchmarks of the README: start-up to the shown window as a ratio to a bare Qt
# window program (median of RUNS each), and the longest GUI stall during a fast large download.
# Both run offscreen unless QT_QPA_PLATFORM says otherwise.
#
#   bash scripts/bench.sh [RUNS] [SIZE_MB]        (defaults 15 and 512)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
RUNS="${1:-15}"
SIZE_MB="${2:-512}"

bash scripts/setup.sh
BUILD="${SORVANE_BUILD_DIR:-$ROOT/build}"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target sorvane-bench-bare-window sorvane-bench-startup \
  sorvane-bench-gui-stall sorvane_fixture

export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
BENCH_HOME="$(mktemp -d)"
trap 'rm -rf "$BENCH_HOME"' EXIT
FIXTURE="$(find "$BUILD" -type f -name sorvane_fixture -perm -u+x | head -n 1)"
bash scripts/sample_mac.sh "$FIXTURE" "$BENCH_HOME/mac"
while IFS= read -r line; do export "${line?}"; done < <("$FIXTURE" env "$BENCH_HOME/mac")
export XDG_DATA_HOME="$BENCH_HOME/home"
mkdir -p "$XDG_DATA_HOME"
# Log lines go nowhere: nothing listens on this port.
export SORVANE_CFG_SERVER="http://127.0.0.1:9" SORVANE_LOG_SERVER="http://127.0.0.1:9"

median_ms() {  # median_ms PROGRAM: wall time of RUNS start-ups, in milliseconds
  local times=()
  for _ in $(seq "$RUNS"); do
    local t0 t1
    t0="$(date +%s%N)"
    "$1" >/dev/null 2>&1
    t1="$(date +%s%N)"
    times+=("$(( (t1 - t0) / 1000 ))")
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.1f", a[int((NR+1)/2)]/1000}'
}

BIN="$BUILD/tools/bench"
"$BIN/sorvane-bench-bare-window" >/dev/null 2>&1   # warm the caches once
"$BIN/sorvane-bench-startup" >/dev/null 2>&1
BARE="$(median_ms "$BIN/sorvane-bench-bare-window")"
APP="$(median_ms "$BIN/sorvane-bench-startup")"
echo "start-up to the shown window, median of $RUNS ($QT_QPA_PLATFORM):"
echo "  bare Qt window: $BARE ms"
echo "  Sorvane:        $APP ms"
awk -v a="$APP" -v b="$BARE" 'BEGIN {printf "  ratio:          %.2f\n", a / b}'

echo "GUI stall during a $SIZE_MB MB download from the local server:"
"$BIN/sorvane-bench-gui-stall" "$SIZE_MB" | sed 's/^/  /'
