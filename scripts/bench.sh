#!/usr/bin/env bash
# The README's benchmarks, each measured in this one run, with the machine's load average
# (/proc/loadavg: 1, 5 and 15 minutes) printed beside each figure:
# - start-up to the shown window: the program (sorvane-bench-startup) against a bare Qt window
#   of the same size (sorvane-bench-bare-window), PAIRS pairs run in turn, the first of each
#   pair alternating; the median of the pairs' ratios and their quartiles;
# - downloads: DownloadFile (sorvane-bench-download) and `curl -o`, each in a process of its
#   own, in turn against one local server process, the first alternating;
# - the logger's rate (sorvane-bench-logger), sending off and on, median of 5 runs;
# - the GUI's lateness while the window downloads a large package sent at a fixed rate
#   (sorvane-bench-gui-stall): p50, p99 and the longest stall over the timer's ticks.
# Everything runs offscreen unless QT_QPA_PLATFORM says otherwise.
#
#   bash scripts/bench.sh [PAIRS] [SIZE_MB] [RATE_MB_PER_S]     (defaults 31, 512 and 50)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
PAIRS="${1:-31}"
SIZE_MB="${2:-512}"
RATE_MB="${3:-50}"
DOWNLOAD_MB=200
DOWNLOAD_PAIRS=9

bash scripts/setup.sh
BUILD="${SORVANE_BUILD_DIR:-$ROOT/build}"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j "${SORVANE_JOBS:-4}" --target sorvane-bench-bare-window \
  sorvane-bench-startup sorvane-bench-gui-stall sorvane-bench-download sorvane-bench-logger \
  sorvane-http-server sorvane_fixture

export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
BENCH_HOME="$(mktemp -d)"
SERVER_PID=""
cleanup() {
  if [ -n "$SERVER_PID" ]; then kill "$SERVER_PID" 2>/dev/null || true; fi
  rm -rf "$BENCH_HOME"
}
trap cleanup EXIT
FIXTURE="$(find "$BUILD" -type f -name sorvane_fixture -perm -u+x | head -n 1)"
bash scripts/sample_mac.sh "$FIXTURE" "$BENCH_HOME/mac"
while IFS= read -r line; do export "${line?}"; done < <("$FIXTURE" env "$BENCH_HOME/mac")
export XDG_DATA_HOME="$BENCH_HOME/home"
mkdir -p "$XDG_DATA_HOME"
# Log lines go nowhere: nothing listens on this port.
export SORVANE_CFG_SERVER="http://127.0.0.1:9" SORVANE_LOG_SERVER="http://127.0.0.1:9"

BIN="$BUILD/tools/bench"
TOOLS="$BUILD/tools"

load() { echo "load $(cut -d' ' -f1-3 /proc/loadavg)"; }
now_us() { echo $(($(date +%s%N) / 1000)); }
# stats FILE [DECIMALS]: the median of the numbers in FILE and their lower and upper quartiles.
stats() {
  sort -g "$1" | awk -v d="${2:-2}" '{ v[NR] = $1 }
    END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
          f = "%." d "f"
          printf f " (quartiles " f "-" f ", %d runs)", m, v[int((NR + 3) / 4)], v[int((3 * NR + 3) / 4)], NR }'
}
# wall_us PROGRAM: the program's wall time in microseconds, its output discarded.
wall_us() {
  local t0
  t0="$(now_us)"
  "$1" >/dev/null 2>&1
  echo $(($(now_us) - t0))
}

"$BIN/sorvane-bench-bare-window" >/dev/null 2>&1 # warm the caches once
"$BIN/sorvane-bench-startup" >/dev/null 2>&1
: >"$BENCH_HOME/bare" && : >"$BENCH_HOME/app" && : >"$BENCH_HOME/ratio"
for i in $(seq "$PAIRS"); do
  if [ $((i % 2)) -eq 1 ]; then
    bare="$(wall_us "$BIN/sorvane-bench-bare-window")"
    app="$(wall_us "$BIN/sorvane-bench-startup")"
  else
    app="$(wall_us "$BIN/sorvane-bench-startup")"
    bare="$(wall_us "$BIN/sorvane-bench-bare-window")"
  fi
  echo "$bare" | awk '{ print $1 / 1000 }' >>"$BENCH_HOME/bare"
  echo "$app" | awk '{ print $1 / 1000 }' >>"$BENCH_HOME/app"
  awk -v a="$app" -v b="$bare" 'BEGIN { print a / b }' >>"$BENCH_HOME/ratio"
done
echo "start-up to the shown window, $PAIRS pairs in turn ($QT_QPA_PLATFORM), $(load):"
echo "  bare Qt window: $(stats "$BENCH_HOME/bare" 1) ms"
echo "  Sorvane:        $(stats "$BENCH_HOME/app" 1) ms"
echo "  ratio:          $(stats "$BENCH_HOME/ratio")"

mkdir -p "$BENCH_HOME/site"
head -c $((DOWNLOAD_MB * 1024 * 1024)) /dev/urandom >"$BENCH_HOME/site/big.bin"
"$TOOLS/sorvane-http-server" --root "$BENCH_HOME/site" --port-file "$BENCH_HOME/port" \
  >/dev/null 2>&1 &
SERVER_PID=$!
for _ in $(seq 100); do [ -s "$BENCH_HOME/port" ] && break; sleep 0.05; done
URL="http://127.0.0.1:$(cat "$BENCH_HOME/port")/big.bin"
BYTES=$((DOWNLOAD_MB * 1024 * 1024))
ours() { "$TOOLS/sorvane-bench-download" "$URL" "$BYTES"; }
curl_rate() {
  curl -s -o "$BENCH_HOME/curl.bin" -w '%{speed_download}' "$URL" |
    awk '{ printf "%.1f\n", $1 / 1048576 }'
  rm -f "$BENCH_HOME/curl.bin"
}
: >"$BENCH_HOME/ours" && : >"$BENCH_HOME/curl" && : >"$BENCH_HOME/dratio" && : >"$BENCH_HOME/rss"
for i in $(seq "$DOWNLOAD_PAIRS"); do
  if [ $((i % 2)) -eq 1 ]; then
    o="$(ours)"
    c="$(curl_rate)"
  else
    c="$(curl_rate)"
    o="$(ours)"
  fi
  echo "$o" | cut -d' ' -f1 >>"$BENCH_HOME/ours"
  echo "$o" | cut -d' ' -f2 >>"$BENCH_HOME/rss"
  echo "$c" >>"$BENCH_HOME/curl"
  awk -v a="${o%% *}" -v b="$c" 'BEGIN { print a / b }' >>"$BENCH_HOME/dratio"
done
kill "$SERVER_PID" 2>/dev/null || true
SERVER_PID=""
echo "$DOWNLOAD_MB MiB from one local server process, $DOWNLOAD_PAIRS pairs in turn, $(load):"
echo "  DownloadFile: $(stats "$BENCH_HOME/ours" 0) MiB/s, peak RSS $(sort -n "$BENCH_HOME/rss" | tail -n 1) MiB"
echo "  curl -o:      $(stats "$BENCH_HOME/curl" 0) MiB/s"
echo "  ratio:        $(stats "$BENCH_HOME/dratio")"

: >"$BENCH_HOME/off" && : >"$BENCH_HOME/on"
for _ in $(seq 5); do
  "$TOOLS/sorvane-bench-logger" 200000 >"$BENCH_HOME/logger"
  awk '/sending off/ { print $3 }' "$BENCH_HOME/logger" >>"$BENCH_HOME/off"
  awk '/sending on/ { print $3 }' "$BENCH_HOME/logger" >>"$BENCH_HOME/on"
done
echo "logger, 200000 lines, $(load):"
echo "  sending off: $(stats "$BENCH_HOME/off" 0) lines/s"
echo "  sending on:  $(stats "$BENCH_HOME/on" 0) lines/s (uploads queued)"

echo "GUI stall during a $SIZE_MB MB download sent at $RATE_MB MB/s by the local server, $(load):"
"$BIN/sorvane-bench-gui-stall" "$SIZE_MB" "$RATE_MB" | sed 's/^/  /'
