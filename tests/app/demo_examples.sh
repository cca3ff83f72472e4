#!/usr/bin/env bash
# Runs the README's two screenshot examples of the demo against an already built tree,
# headless and side by side, each in a folder of its own, and checks that each exits 0,
# saves a picture of the whole virtual screen with the window on it, and that the log says
# what the screen showed at that moment.
#
#   demo_examples.sh SOURCE_DIR BUILD_DIR
set -uo pipefail

SRC="$1"
BUILD="$2"

# A folder every user can enter, whatever lies above the clone.
WORK="$(mktemp -d /tmp/sorvane-demo-examples.XXXXXX)"
chmod 755 "$WORK"
trap 'rm -rf "$WORK"' EXIT

run_example() { # run_example NAME DEMO-OPTIONS...: the demo's exit code in WORK/NAME.rc
  local name="$1"
  shift
  (
    unset DISPLAY
    export SORVANE_BUILD_DIR="$BUILD" SORVANE_DEMO_PREBUILT=1 SORVANE_DEMO_DIR="$WORK/$name"
    bash "$SRC/scripts/demo.sh" "$@" --screenshot "$WORK/$name.png" >"$WORK/$name.out" 2>&1
    echo "$?" >"$WORK/$name.rc"
  ) &
}

run_example download --slow 20 --after 5
run_example cancel --admin cancel --after 4
wait

FAILED=0
fail() {
  echo "FAIL $1: $2"
  FAILED=1
}
log_of() { cat "$WORK/$1"/home/Sorvane/Logs/*.txt 2>/dev/null; }
has() { log_of "$1" | grep -q -- "$2"; }

# The picture is the whole 1024 x 768 screen; a screen without the window packs into a few
# kilobytes, one with it into far more.
check_picture() {
  local png="$WORK/$1.png" size
  [ -s "$png" ] || {
    fail "$1" "no picture at $png"
    return
  }
  [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
    fail "$1" "the picture is no PNG"
  size="$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')"
  [ "$size" = 1024x768 ] || fail "$1" "the picture is $size, not the 1024x768 screen"
  [ "$(stat -c %s "$png")" -gt 20000 ] || fail "$1" "the picture shows an empty screen"
}

# --slow 20 --after 5: the first package of the kit was still coming when the picture was
# taken, and nothing had ended the configuration.
check_download() {
  if has download "DownloadFile .*/packages/[^ ]* .*: start"; then
    has download "DownloadFile .*/packages/[^ ]* .*: successful" &&
      fail download "the first package had already been downloaded"
  else
    fail download "no package download had started"
  fi
  has download "InstallingAndConfiguringPackages: \(un\)\?successful" &&
    fail download "the configuration had already ended"
}

# --admin cancel --after 4: the configuration had ended, failed, with nothing installed.
check_cancel() {
  has cancel "InstallingAndConfiguringPackages: unsuccessful" ||
    fail cancel "the configuration had not failed"
  has cancel "InstallRootCerts: unsuccessful" ||
    fail cancel "the root-certificate step had not failed"
  ! grep -q ru.sorvane "$WORK/cancel/mac/var/db/receipts/receipts.db" 2>/dev/null ||
    fail cancel "a package was installed"
}

for name in download cancel; do
  rc="$(cat "$WORK/$name.rc" 2>/dev/null)"
  if [ "$rc" != 0 ]; then
    fail "$name" "demo.sh exited with ${rc:-nothing}; its output:"
    sed 's/^/  | /' "$WORK/$name.out"
    continue
  fi
  check_picture "$name"
  has "$name" "InstallingAndConfiguringPackages: start" ||
    fail "$name" "the configuration never started"
  "check_$name"
done

[ "$FAILED" -eq 0 ] || exit 1
echo "Both screenshot examples of the README ran and showed what they say."
