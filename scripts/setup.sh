#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need (not npm: only the
# optional font refresh, scripts/fetch_fonts.sh, uses it).
# Idempotent: does nothing when all of them are present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git ca-certificates
  clang-14 libclang-rt-14-dev llvm-14
  qtbase5-dev qtbase5-dev-tools qtbase5-private-dev libqt5svg5-dev
  libssl-dev openssl
  xvfb xauth x11-utils xdotool
  fonts-dejavu-core
  curl
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The suite and the demo run the program as an ordinary user, as on a Mac: a dedicated account
# with no login, and the Mac's administrators' group that owns the simulated /Applications.
if [ "$(id -u)" -eq 0 ] || command -v sudo >/dev/null 2>&1; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  getent group admin >/dev/null || $SUDO groupadd --system admin
  id -u sorvane-user >/dev/null 2>&1 ||
    $SUDO useradd --system --user-group --no-create-home --home-dir /nonexistent \
      --shell /usr/sbin/nologin sorvane-user
fi
