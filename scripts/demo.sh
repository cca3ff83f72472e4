#!/usr/bin/env bash
# The main job: installs what is missing, builds, makes a fresh simulated Mac, starts the
# local server with the sample configuration of all seven kits, and runs the assistant
# against both. Without a DISPLAY it runs under Xvfb. Options: bash scripts/demo.sh --help.
#
# It runs as root, as the suite does: the simulated Mac is root's, and the window runs as an
# ordinary user, as on a Mac: the user who called sudo, else the account sorvane-user.
#
# The program is pointed only at the local server (127.0.0.1); the real servers' hosts are
# build settings with placeholder defaults.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

usage() {
  cat <<'USAGE'
usage: bash scripts/demo.sh [options]

  --slow SECONDS      serve each package and certificate spread over SECONDS, so that
                      stop, resume, a change of kit and closing can be tried meanwhile;
                      the check, which downloads each root certificate, slows too
  --admin ANSWERS     what the administrator dialog answers, in order: grant, deny or
                      cancel, or a sequence such as cancel,grant (the last one stays);
                      default grant
  --screenshot FILE   press "Запустить проверку" and then "Перейти к настройке" as a user
                      would (xdotool), save a PNG of the screen to FILE --after seconds
                      later, and quit
  --after SECONDS     seconds from the start of the configuration to the screenshot
                      (default 6)
  -h, --help          this text

Run it as root (sudo bash scripts/demo.sh). The window runs as the user who called sudo, or
else as the account sorvane-user that scripts/setup.sh makes.

Each run starts afresh in a new folder under /tmp that build/demo names; the previous run's
folder is kept as build/demo.previous.
USAGE
}

die() {
  echo "demo.sh: $*" >&2
  exit 2
}
need_value() { [ "$#" -ge 2 ] || die "$1 needs a value (see --help)"; }
is_seconds() { [[ "$1" =~ ^[0-9]+([.][0-9]+)?$ ]]; }

SHOT=""
AFTER=6
SLOW=0
ADMIN=grant
while [ "$#" -gt 0 ]; do
  case "$1" in
    --screenshot) need_value "$@"; SHOT="$(realpath -m "$2")"; shift 2 ;;
    --after) need_value "$@"; AFTER="$2"; shift 2 ;;
    --slow) need_value "$@"; SLOW="$2"; shift 2 ;;
    --admin) need_value "$@"; ADMIN="$2"; shift 2 ;;
    -h | --help) usage; exit 0 ;;
    *) usage >&2; die "unknown option: $1" ;;
  esac
done
is_seconds "$AFTER" || die "--after wants seconds, not '$AFTER'"
is_seconds "$SLOW" || die "--slow wants seconds, not '$SLOW'"
IFS=, read -r -a ANSWERS <<<"$ADMIN"
[ "${#ANSWERS[@]}" -gt 0 ] || die "--admin wants grant, deny or cancel"
for answer in "${ANSWERS[@]}"; do
  case "$answer" in
    grant | deny | cancel) ;;
    *) die "--admin: '$answer' is not grant, deny or cancel" ;;
  esac
done

[ "$(id -u)" -eq 0 ] || die "run as root (sudo bash scripts/demo.sh): the simulated Mac is root's"

# The program runs as this ordinary user; only its privileged steps reach root.
RUN_AS="${SUDO_USER:-}"
if [ -z "$RUN_AS" ] || [ "$RUN_AS" = root ]; then RUN_AS=sorvane-user; fi

BUILD="${SORVANE_BUILD_DIR:-$ROOT/build}"
# SORVANE_DEMO_PREBUILT=1 takes the programs of BUILD as they are (the test of the demo runs
# it against the tree under test): nothing is installed, configured or built.
if [ "${SORVANE_DEMO_PREBUILT:-}" != 1 ]; then
  bash scripts/setup.sh
fi
id -u "$RUN_AS" >/dev/null 2>&1 || die "no user $RUN_AS"
export SORVANE_MAC_USER="$RUN_AS"
if [ "${SORVANE_DEMO_PREBUILT:-}" != 1 ]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD" -j "${SORVANE_JOBS:-$(nproc)}" --target sorvane sorvane_fixture sorvane-http-server sorvane-screenshot
fi

find_bin() { find "$BUILD" -type f -name "$1" -perm -u+x | head -n 1; }
PROGRAM="$(find_bin sorvane)"
FIXTURE="$(find_bin sorvane_fixture)"
SERVER="$(find_bin sorvane-http-server)"
SCREENSHOT="$(find_bin sorvane-screenshot)"

# A fresh demo folder each run: the simulated Mac, the served site, the user's data folder.
# It lies under /tmp, which the user can reach wherever the build is; build/demo names it.
# The previous run's folder (its log, uploads and simulated Mac) is kept as build/demo.previous.
# SORVANE_DEMO_DIR names a folder of the caller's instead, which the user must be able to reach.
if [ -n "${SORVANE_DEMO_DIR:-}" ]; then
  DEMO="$SORVANE_DEMO_DIR"
  if [ -e "$DEMO" ]; then
    rm -rf "$DEMO.previous"
    mv "$DEMO" "$DEMO.previous"
  fi
  mkdir -p "$DEMO"
else
  if [ -L "$BUILD/demo.previous" ]; then rm -rf "$(readlink "$BUILD/demo.previous")"; fi
  rm -rf "$BUILD/demo.previous"
  if [ -e "$BUILD/demo" ] || [ -L "$BUILD/demo" ]; then mv "$BUILD/demo" "$BUILD/demo.previous"; fi
  DEMO="$(mktemp -d /tmp/sorvane-demo.XXXXXX)"
  ln -s "$DEMO" "$BUILD/demo"
fi
chmod 755 "$DEMO"
mkdir -p "$DEMO/site" "$DEMO/home" "$DEMO/bin"
# The user's own: the data folder, Downloads and logs; and a copy of the program to run.
chown "$RUN_AS:" "$DEMO/home"
install -m 755 "$PROGRAM" "$DEMO/bin/sorvane"
PROGRAM="$DEMO/bin/sorvane"
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

"$SERVER" --root "$DEMO/site" --port 0 --port-file "$DEMO/port" --record "$DEMO/uploads.jsonl" \
  --slow "$SLOW" --slow-under /packages/ --slow-under /certs/ \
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
chmod 755 "$DEMO/tls"
chmod 644 "$SORVANE_CA_FILE"

bash scripts/sample_site.sh "$FIXTURE" "$DEMO/site" "$BASE" "$TLS_BASE"
bash scripts/sample_mac.sh "$FIXTURE" "$DEMO/mac"
"$FIXTURE" answers "$DEMO/mac" "${ANSWERS[@]}" >/dev/null
while IFS= read -r line; do export "${line?}"; done < <("$FIXTURE" env "$DEMO/mac")

export SORVANE_CFG_SERVER="$BASE"
export SORVANE_LOG_SERVER="$BASE"
export XDG_DATA_HOME="$DEMO/home"
unset QT_QPA_PLATFORM
# As the ordinary user, with that user's groups; exec keeps the pid.
as_user() { setpriv --reuid "$RUN_AS" --regid "$(id -g "$RUN_AS")" --init-groups -- \
  env HOME="$DEMO/home" USER="$RUN_AS" LOGNAME="$RUN_AS" "$@"; }

OWN_DISPLAY=""
if [ -z "${DISPLAY:-}" ]; then
  # Xvfb takes the first free display itself and names it once it accepts connections, so
  # demos started side by side never share one.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$DEMO/xvfb-display" >"$DEMO/xvfb.log" 2>&1 &
  PIDS+=("$!")
  for _ in $(seq 300); do [ -s "$DEMO/xvfb-display" ] && break; sleep 0.1; done
  [ -s "$DEMO/xvfb-display" ] || die "Xvfb did not start (see $DEMO/xvfb.log)"
  read -r DISPLAY_NUM <"$DEMO/xvfb-display"
  export DISPLAY=":$DISPLAY_NUM"
  OWN_DISPLAY="$DISPLAY"
  echo "No display set: running under Xvfb on $DISPLAY."
fi

echo "Simulated Mac:   $DEMO/mac"
echo "Local server:    $BASE (uploads recorded in $DEMO/uploads.jsonl)"
echo "Data and logs:   $DEMO/home/Sorvane"
echo "Runs as:         $RUN_AS (privileged steps as root, through the simulated Mac's trampoline)"
if [ "$SLOW" != 0 ]; then
  echo "Downloads:       each package and certificate takes about $SLOW s"
fi
echo "Administrator:   answers ${ADMIN//,/, } (the last one stays)"

log_has() { cat "$DEMO"/home/Sorvane/Logs/*.txt 2>/dev/null | grep -q -- "$1"; }
wait_for() { # wait_for SECONDS COMMAND...: true as soon as COMMAND succeeds
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}
window_id() { xdotool search --onlyvisible --name '^Sorvane$' 2>/dev/null | head -n 1; }
window_open() { [ -n "$(window_id)" ]; }
# Clicks at a place in the window (fixed at 800 x 610), as a user would.
click() { xdotool mousemove --window "$(window_id)" "$1" "$2" click 1; }

if [ -n "$SHOT" ]; then
  as_user "$PROGRAM" &
  APP="$!"
  PIDS+=("$APP")
  wait_for 20 window_open || die "the window did not open (see $DEMO/home/Sorvane/Logs)"
  sleep 1
  click 673 566 # "Запустить проверку", bottom right
  wait_for 20 log_has "CheckingPackage: " || die "the check did not start"
  # The check ends with its look-up of the root certificates, each one sent over --slow
  # seconds; only then is "Перейти к настройке" shown and enabled.
  CERTS=("$DEMO"/site/certs/*)
  CHECK_LIMIT=$((30 + 2 * ${#CERTS[@]} * (${SLOW%.*} + 1)))
  wait_for "$CHECK_LIMIT" log_has "CheckRootCerts: \(un\)\?successful" ||
    die "the check did not end within $CHECK_LIMIT s, so \"Перейти к настройке\" never came (see $DEMO/home/Sorvane/Logs)"
  sleep 1 # a button just shown ignores presses for the double-click interval
  click 670 566 # "Перейти к настройке", in the same place
  wait_for 10 log_has "InstallingAndConfiguringPackages: start" ||
    die "the configuration did not start"
  sleep "$AFTER"
  QT_QPA_PLATFORM=xcb "$SCREENSHOT" "$SHOT"
  echo "Screenshot: $SHOT ($AFTER s after the configuration started)"
  kill "$APP" 2>/dev/null || true
  wait "$APP" 2>/dev/null || true
  exit 0
fi

if [ -n "$OWN_DISPLAY" ]; then
  echo "The window is on the virtual display $OWN_DISPLAY, which nobody can see. To see it,"
  echo "run the demo where DISPLAY names a real display (a desktop session, or ssh -X), or"
  echo "take a picture from another shell:"
  echo "  DISPLAY=$OWN_DISPLAY QT_QPA_PLATFORM=xcb $SCREENSHOT FILE.png"
  echo "or use: bash scripts/demo.sh --screenshot FILE.png [--after SECONDS]."
  echo "Press Ctrl+C to end."
fi
as_user "$PROGRAM"
