#!/usr/bin/env bash
# Makes a fresh simulated Mac for the demo and the workflow tests: the stand-in's tools, an
# administrator dialog that grants, and three browsers (Google Chrome, Firefox, Safari).
#
#   sample_mac.sh FIXTURE_TOOL ROOT [--installed]
#
# With --installed every package of the sample site is already in place.
set -euo pipefail

if [ "$#" -lt 2 ]; then
  echo "usage: $0 FIXTURE_TOOL ROOT [--installed]" >&2
  exit 2
fi
FIXTURE="$1"
ROOT="$2"
fx() { "$FIXTURE" "$@" >/dev/null; }

fx create "$ROOT" --answers grant
fx app "$ROOT/Applications/Google Chrome.app" --display-name "Google Chrome" --browser
fx app "$ROOT/Applications/Firefox.app" --display-name "Firefox" --browser
fx app "$ROOT/Applications/Safari.app" --display-name "Safari" --browser

if [ "${3:-}" = "--installed" ]; then
  fx receipt "$ROOT" ru.sorvane.sample.csp 5.0.12000
  fx receipt "$ROOT" ru.sorvane.sample.cades 2.0.14000
  fx receipt "$ROOT" ru.sorvane.sample.rtdrivers 4.1.0
  fx receipt "$ROOT" ru.sorvane.sample.jcclient 3.0.1
  fx receipt "$ROOT" ru.sorvane.sample.jcweb 4.3.2
  fx app "$ROOT/Applications/RutokenPlugin.app" --display-name "Рутокен Плагин"
fi
