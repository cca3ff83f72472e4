#!/usr/bin/env bash
# The main job: installs what is missing, builds, makes a fresh simulated Mac, starts the
# local server with the sample configuration of all seven kits, and runs the assistant
# against both. Without a DISPLAY it runs under Xvfb.
#
#   bash scripts/demo.sh                       run until the window is closed
#   bash scripts/demo.sh --screenshot FILE     take a PNG of the screen after a few seconds
#                                              (default 6, or --after SECONDS) and quit
#
# The program is pointed only at the local server (127.0.0.1); the real servers' hosts are
# build settings with placeholder defaults.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

SHOT=""
AFTER=6
while [ "$#" -gt 0 ]; do
  case "$1" in
    --screenshot) SHOT="$(realpath -m "$2")"; shift 2 ;;
    --after) AFTER="$2"; shift 2 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done

bash scripts/setup.sh
[ -x scripts/fetch_assets.sh ] && bash scripts/fetch_assets.sh

BUILD="${SORVANE_BUILD_DIR:-$ROOT/build}"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target sorvane sorvane_fixture sorvane-http-server sorvane-screenshot

find_bin() { find "$BUILD" -type f -name "$1" -perm -u+x | head -n 1; }
PROGRAM="$(find_bin sorvane)"
FIXTURE="$(find_bin sorvane_fixture)"
SERVER="$(find_bin sorvane-http-server)"
SCREENSHOT="$(find_bin sorvane-screenshot)"

# A fresh demo folder each run: the simulated Mac, the served site, the user's data folder.
DEMO="$BUILD/demo"
rm -rf "$DEMO"
mkdir -p "$DEMO/site" "$DEMO/home"
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

"$SERVER" --root "$DEMO/site" --port 0 --port-file "$DEMO/port" --record "$DEMO/uploads.jsonl" \
  --tls-dir "$DEMO/tls" --tls-port-file "$DEMO/tls-port" >"$DEMO/server.log" 2>&1 &
PIDS+=("$!")
for _ in $(seq 100); do [ -s "$DEMO/port" ] && break; sleep 0.1; done
PORT="$(cat "$DEMO/port")"
BASE="http://127.0.0.1:$PORT"

# Root certificates come over https only: the server's HTTPS listener serves them, and the
# program (a build for hosts that are not Macs) trusts its CA through SORVANE_CA_FILE.
for _ in $(seq 300); do [ -s "$DEMO/tls-port" ] && break; sleep 0.1; done
TLS_BASE="https://127.0.0.1:$(cat "$DEMO/tls-port")"
export SORVANE_CA_FILE="$DEMO/tls/test-cert.pem"

bash scripts/sample_site.sh "$FIXTURE" "$DEMO/site" "$BASE" "$TLS_BASE"
bash scripts/sample_mac.sh "$FIXTURE" "$DEMO/mac"
while IFS= read -r line; do export "${line?}"; done < <("$FIXTURE" env "$DEMO/mac")

export SORVANE_CFG_SERVER="$BASE"
export SORVANE_LOG_SERVER="$BASE"
export XDG_DATA_HOME="$DEMO/home"
unset QT_QPA_PLATFORM

if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 120); do
    [ -e "/tmp/.X11-unix/X$n" ] || { DISPLAY_NUM="$n"; break; }
  done
  Xvfb ":$DISPLAY_NUM" -screen 0 1024x768x24 -nolisten tcp >"$DEMO/xvfb.log" 2>&1 &
  PIDS+=("$!")
  export DISPLAY=":$DISPLAY_NUM"
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$DISPLAY_NUM" ] && break; sleep 0.1; done
  echo "No display set: running under Xvfb on $DISPLAY."
fi

echo "Simulated Mac:   $DEMO/mac"
echo "Local server:    $BASE (uploads recorded in $DEMO/uploads.jsonl)"
echo "Data and logs:   $DEMO/home/Sorvane"

if [ -n "$SHOT" ]; then
  "$PROGRAM" &
  APP="$!"
  PIDS+=("$APP")
  sleep "$AFTER"
  QT_QPA_PLATFORM=xcb "$SCREENSHOT" "$SHOT"
  echo "Screenshot: $SHOT"
  kill "$APP" 2>/dev/null || true
  wait "$APP" 2>/dev/null || true
  exit 0
fi

"$PROGRAM"
