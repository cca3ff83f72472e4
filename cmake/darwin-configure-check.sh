#!/usr/bin/env bash
# Generates the Mac build on this machine (configure only, nothing is compiled) and checks
# that it holds the application bundle: Sorvane.app with its program, icon and Info.plist.
# Fails when generation fails or anything of the bundle is missing. Takes about a second.
#
#   bash cmake/darwin-configure-check.sh [BUILD_DIR]     (default: build-darwin)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="$(realpath -m "${1:-$ROOT/build-darwin}")"

rm -rf "$OUT"
mkdir -p "$OUT"
if ! cmake -S "$ROOT" -B "$OUT" -G Ninja --toolchain "$ROOT/cmake/darwin-configure-check.cmake" \
  >"$OUT/generate.log" 2>&1; then
  cat "$OUT/generate.log" >&2
  echo "Darwin build: generation failed (log above, also in $OUT/generate.log)" >&2
  exit 1
fi

FAILED=0
fail() { echo "Darwin build: $*" >&2; FAILED=1; }

for output in app/Sorvane.app/Contents/MacOS/Sorvane app/Sorvane.app/Contents/Resources/sorvane.icns; do
  grep -q "^build $output:" "$OUT/build.ninja" || fail "no build step for $output"
done
# Nothing of the stand-in is built for a Mac, and no test that needs it.
if grep -q -E "standin|sorvane_fixture" "$OUT/build.ninja"; then
  fail "the stand-in or its fixture tool is part of the Mac build"
fi

PLIST="$OUT/app/Sorvane.app/Contents/Info.plist"
if [ ! -f "$PLIST" ]; then
  fail "no Info.plist at $PLIST"
else
  # One version: the project's, which the program reports in its start line, is the bundle's.
  VERSION="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$OUT/CMakeCache.txt")"
  REPORTED="$({ grep -o 'SORVANE_VERSION=\\"[^\\]*\\"' "$OUT/build.ninja" || true; } | sort -u | sed 's/.*=\\"\(.*\)\\"/\1/')"
  [ -n "$VERSION" ] && [ "$REPORTED" = "$VERSION" ] ||
    fail "the program reports version '${REPORTED}', the project's is '${VERSION}'"
  expect() {  # expect KEY VALUE-LINE: the line after <key>KEY</key> is VALUE-LINE
    local got
    got="$(grep -A1 "<key>$1</key>" "$PLIST" | sed -n 2p | tr -d '[:space:]')"
    [ "$got" = "$2" ] || fail "Info.plist: $1 is '${got}', expected '$2'"
  }
  expect CFBundleExecutable "<string>Sorvane</string>"
  expect CFBundleName "<string>Sorvane</string>"
  expect CFBundleIdentifier "<string>ru.sorvane.Sorvane</string>"
  expect CFBundlePackageType "<string>APPL</string>"
  expect CFBundleIconFile "<string>sorvane.icns</string>"
  expect CFBundleShortVersionString "<string>$VERSION</string>"
  expect CFBundleVersion "<string>$VERSION</string>"
  expect LSMinimumSystemVersion "<string>10.15</string>"
  expect NSHighResolutionCapable "<true/>"
  if grep -q '[$@]{\?[A-Z_]*}\?' "$PLIST"; then fail "Info.plist: a variable was left unreplaced"; fi
fi
grep -q "^CMAKE_OSX_ARCHITECTURES:STRING=x86_64$" "$OUT/CMakeCache.txt" ||
  fail "CMAKE_OSX_ARCHITECTURES is not x86_64"
grep -q "^CMAKE_OSX_DEPLOYMENT_TARGET:STRING=10.15$" "$OUT/CMakeCache.txt" ||
  fail "CMAKE_OSX_DEPLOYMENT_TARGET is not 10.15"

[ "$FAILED" -eq 0 ] || exit 1
SHOWN="$(grep -A1 "<key>CFBundleShortVersionString</key>" "$PLIST" | sed -n 's/.*<string>\(.*\)<\/string>.*/\1/p')"
echo "Darwin build generates: $OUT/app/Sorvane.app (Info.plist version $SHOWN, as the program reports)"
