#!/usr/bin/env bash
# Regenerates branch/fonts/ubuntu/ from the npm package ubuntu-fontface (its original-pack
# TTFs and licence files). The output is committed, so builds and tests need no network;
# run this only to refresh the fonts. Files are renamed to the resource names the GUI loads.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VERSION="${UBUNTU_FONTFACE_VERSION:-0.1.13}"
DEST="$ROOT/branch/fonts/ubuntu"

if ! command -v npm >/dev/null 2>&1; then
  echo "fetch_fonts.sh: needs npm, which scripts/setup.sh does not install; on Debian 12:" >&2
  echo "  apt-get install -y --no-install-recommends nodejs npm" >&2
  exit 2
fi

TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT

(cd "$TMP" && npm pack --silent "ubuntu-fontface@$VERSION" >/dev/null)
tar -xzf "$TMP"/ubuntu-fontface-*.tgz -C "$TMP"
SRC="$TMP/package/fonts/original-pack"

declare -A NAMES=(
  [Ubuntu-B.ttf]=Ubuntu-Bold.ttf
  [Ubuntu-BI.ttf]=Ubuntu-BoldItalic.ttf
  [Ubuntu-RI.ttf]=Ubuntu-Italic.ttf
  [Ubuntu-L.ttf]=Ubuntu-Light.ttf
  [Ubuntu-LI.ttf]=Ubuntu-LightItalic.ttf
  [Ubuntu-M.ttf]=Ubuntu-Medium.ttf
  [Ubuntu-MI.ttf]=Ubuntu-MediumItalic.ttf
  [Ubuntu-R.ttf]=Ubuntu-Regular.ttf
)

mkdir -p "$DEST"
for src in "${!NAMES[@]}"; do
  install -m 0644 "$SRC/$src" "$DEST/${NAMES[$src]}"
done
for doc in LICENCE.txt LICENCE-FAQ.txt copyright.txt TRADEMARKS.txt README.txt; do
  install -m 0644 "$SRC/$doc" "$DEST/$doc"
done
echo "ubuntu-fontface $VERSION (fonts/original-pack)" > "$DEST/SOURCE.txt"
(cd "$DEST" && sha256sum Ubuntu-*.ttf >> SOURCE.txt)
echo "Fonts written to $DEST"
