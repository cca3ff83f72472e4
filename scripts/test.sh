#!/usr/bin/env bash
# Installs what is missing, checks that the Mac build generates, then builds and runs every
# test: a plain build, the whole suite under AddressSanitizer + UndefinedBehaviorSanitizer,
# and the concurrency tests under ThreadSanitizer, each in its own build folder. Fails on
# any failing test or report.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

# The simulated Mac is root's and the program under test runs as an ordinary user, as on a Mac:
# only root can build the one and drop to the other.
if [ "$(id -u)" -ne 0 ]; then
  echo "test.sh: the suite runs as root (it builds root-owned simulated Macs and runs the" >&2
  echo "program as the unprivileged account sorvane-user); run: sudo bash scripts/test.sh" >&2
  exit 2
fi

bash scripts/setup.sh

JOBS="${SORVANE_JOBS:-$(nproc)}"
WERROR=OFF
if [ "${CI:-}" = "true" ]; then WERROR=ON; fi

configure_and_build() {
  local dir="$1"; shift
  cmake -S . -B "$dir" -G Ninja -DSORVANE_WERROR="$WERROR" "$@"
  cmake --build "$dir" -j "$JOBS"
}

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1${TSAN_SUPPRESSIONS:+:suppressions=$TSAN_SUPPRESSIONS}"
# The sanitizers of the program's processes read their suppressions as the unprivileged user,
# who may not reach the clone (it can lie below a folder of root's alone): copies in a folder
# under /tmp that every user can read.
SUPPRESSIONS="$(mktemp -d /tmp/sorvane-suppressions.XXXXXX)"
trap 'rm -rf "$SUPPRESSIONS"' EXIT
chmod 755 "$SUPPRESSIONS"
for supp in tsan lsan; do
  if [ -f "$ROOT/tests/$supp.supp" ]; then install -m 644 "$ROOT/tests/$supp.supp" "$SUPPRESSIONS/"; fi
done
if [ -f "$SUPPRESSIONS/tsan.supp" ]; then
  export TSAN_OPTIONS="$TSAN_OPTIONS:suppressions=$SUPPRESSIONS/tsan.supp"
fi
if [ -f "$SUPPRESSIONS/lsan.supp" ]; then
  export LSAN_OPTIONS="suppressions=$SUPPRESSIONS/lsan.supp"
fi

echo "== Mac build: generate for Darwin (no compile) =="
bash cmake/darwin-configure-check.sh build-darwin

echo "== plain build =="
configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
(cd build && ctest --output-on-failure -j "$JOBS")

echo "== AddressSanitizer + UndefinedBehaviorSanitizer =="
configure_and_build build-asan -DCMAKE_BUILD_TYPE=Debug -DSORVANE_SANITIZE=address
(cd build-asan && ctest --output-on-failure -j "$JOBS")

echo "== ThreadSanitizer (concurrency tests) =="
configure_and_build build-tsan -DCMAKE_BUILD_TYPE=Debug -DSORVANE_SANITIZE=thread
(cd build-tsan && ctest --output-on-failure -j "$JOBS" -L concurrency)

if [ -x scripts/fuzz.sh ]; then
  echo "== bounded fuzz run =="
  bash scripts/fuzz.sh
fi

echo "All test runs passed."
