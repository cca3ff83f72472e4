#!/usr/bin/env bash
# Builds the sample site that the demo and the workflow tests serve from the local server:
# a configuration of all seven kits, its packages (signed installer packages and disk images)
# and its root certificates, plus a few broken files for the fault tests.
#
#   sample_site.sh FIXTURE_TOOL SITE_DIR BASE_URL [CERT_BASE_URL]
#
# FIXTURE_TOOL is the stand-in's sorvane_fixture; BASE_URL is where SITE_DIR is served
# (http://127.0.0.1:PORT). The program takes root certificates from https addresses only:
# CERT_BASE_URL is where SITE_DIR is served over HTTPS (https://127.0.0.1:PORT; default
# BASE_URL). The configuration lands where the program asks for it:
# SITE_DIR/api/resources/download/mac_config.
set -euo pipefail

if [ "$#" -ne 3 ] && [ "$#" -ne 4 ]; then
  echo "usage: $0 FIXTURE_TOOL SITE_DIR BASE_URL [CERT_BASE_URL]" >&2
  exit 2
fi
FIXTURE="$1"
SITE="$2"
BASE="${3%/}"
CERT_BASE="${4:-$BASE}"
CERT_BASE="${CERT_BASE%/}"

mkdir -p "$SITE/packages" "$SITE/certs" "$SITE/faults" "$SITE/api/resources/download"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

fx() { "$FIXTURE" "$@" >/dev/null; }

# The maker's package signer, and the root certificates the configuration lists.
fx cert "$WORK/signer.der" --cn "Sorvane Sample Package Signing" --org "Sorvane" \
  --key-out "$WORK/signer.key"
fx cert "$SITE/certs/sorvane-root-ca.der" --cn "Sorvane Sample Root CA" --org "Sorvane" \
  --key-out "$WORK/root.key"
fx cert "$SITE/certs/sorvane-root-ca-2.der" --cn "Sorvane Sample Root CA 2" --org "Sorvane" \
  --key-out "$WORK/root2.key"
SIGN=(--sign-cert "$WORK/signer.der" --sign-key "$WORK/signer.key")

payload() {  # payload NAME: a small payload file for a package
  mkdir -p "$WORK/payload"
  printf '%s\n' "$1" >"$WORK/payload/$1.txt"
  echo "$WORK/payload/$1.txt"
}

# Crypto-provider: a signed installer package that brings its configuration tool.
fx pkg "$SITE/packages/sorvane-csp.pkg" --receipt ru.sorvane.sample.csp=5.0.12000 \
  --add "Library/Sorvane/CSP/readme.txt=$(payload csp)" --with-cpconfig "${SIGN[@]}"
# Its browser plug-in: a disk image holding a signed installer package.
fx pkg "$WORK/sorvane-cades.pkg" --receipt ru.sorvane.sample.cades=2.0.14000 \
  --add "Library/Sorvane/Cades/readme.txt=$(payload cades)" "${SIGN[@]}"
fx dmg "$SITE/packages/sorvane-cades.dmg" --volume CadesPlugin --add "sorvane-cades.pkg=$WORK/sorvane-cades.pkg"
# Token drivers: signed installer packages.
fx pkg "$SITE/packages/rutoken-drivers.pkg" --receipt ru.sorvane.sample.rtdrivers=4.1.0 \
  --add "Library/Sorvane/Rutoken/readme.txt=$(payload rtdrivers)" "${SIGN[@]}"
fx pkg "$SITE/packages/jacarta-client.pkg" --receipt ru.sorvane.sample.jcclient=3.0.1 \
  --add "Library/Sorvane/Jacarta/readme.txt=$(payload jcclient)" "${SIGN[@]}"
# Token browser plug-ins: a Developer ID-signed application bundle on a disk image, and a
# package on one.
fx app "$WORK/RutokenPlugin.app" --display-name "Рутокен Плагин" --id ru.sorvane.sample.rtplugin --developer-id
fx dmg "$SITE/packages/rutoken-plugin.dmg" --volume RutokenPlugin --add "RutokenPlugin.app=$WORK/RutokenPlugin.app"
fx pkg "$WORK/jc-webclient.pkg" --receipt ru.sorvane.sample.jcweb=4.3.2 \
  --add "Library/Sorvane/JCWeb/readme.txt=$(payload jcweb)" "${SIGN[@]}"
fx dmg "$SITE/packages/jc-webclient.dmg" --volume JCWebClient --add "jc-webclient.pkg=$WORK/jc-webclient.pkg"

# Broken files for the fault tests: an unsigned package and a certificate that is not one.
fx pkg "$SITE/faults/sorvane-csp-unsigned.pkg" --receipt ru.sorvane.sample.csp=5.0.12000 \
  --add "Library/Sorvane/CSP/readme.txt=$(payload csp)" --with-cpconfig
printf 'this is not a certificate\n' >"$SITE/faults/not-a-cert.der"

cat >"$SITE/api/resources/download/mac_config" <<JSON
{
  "browserCheckUrl": "$BASE/browser-check",
  "browserCheckSignUrl": "$BASE/browser-check-sign",
  "manuallyConfigurationUrl": "$BASE/manual",
  "installationPackages": [
    {
      "mandatoryDelivery": true,
      "packageTag": "CryptoProCSP",
      "displayName": "КриптоПро CSP",
      "displayNameEn": "CSP",
      "guiName": "КриптоПро CSP",
      "version": "5.0.12000",
      "minimumRequiredVersion": "5.0",
      "directUrl": "$BASE/packages/sorvane-csp.pkg",
      "installerName": "sorvane-csp.pkg",
      "additionally": {
        "productName": "CSP",
        "packages": ["ru.sorvane.sample.csp"],
        "trustedSites": ["https://*.sorvane.invalid", "https://lk.sorvane.invalid"]
      }
    },
    {
      "mandatoryDelivery": true,
      "packageTag": "CryptoProCadesPlugin",
      "displayName": "КриптоПро ЭЦП Browser plug-in",
      "guiName": "КриптоПро ЭЦП Browser plug-in",
      "version": "2.0.14000",
      "minimumRequiredVersion": "2.0",
      "directUrl": "$BASE/packages/sorvane-cades.dmg",
      "installerName": "sorvane-cades.dmg",
      "mountPoint": "/Volumes/CadesPlugin",
      "pkgName": "sorvane-cades.pkg",
      "additionally": { "packages": ["ru.sorvane.sample.cades"] }
    },
    {
      "mandatoryDelivery": true,
      "packageTag": "RutokenDrivers",
      "displayName": "Драйверы Рутокен",
      "guiName": "Драйверы Рутокен",
      "version": "4.1.0",
      "directUrl": "$BASE/packages/rutoken-drivers.pkg",
      "installerName": "rutoken-drivers.pkg",
      "additionally": { "packages": ["ru.sorvane.sample.rtdrivers"] }
    },
    {
      "mandatoryDelivery": true,
      "packageTag": "RutokenPlugin",
      "displayName": "Рутокен Плагин",
      "guiName": "Рутокен Плагин",
      "version": "1.0",
      "directUrl": "$BASE/packages/rutoken-plugin.dmg",
      "installerName": "rutoken-plugin.dmg",
      "mountPoint": "/Volumes/RutokenPlugin",
      "pkgName": "RutokenPlugin.app"
    },
    {
      "mandatoryDelivery": true,
      "packageTag": "JacartaClient",
      "displayName": "Единый Клиент JaCarta",
      "guiName": "Единый Клиент JaCarta",
      "version": "3.0.1",
      "directUrl": "$BASE/packages/jacarta-client.pkg",
      "installerName": "jacarta-client.pkg",
      "additionally": { "packages": ["ru.sorvane.sample.jcclient"] }
    },
    {
      "mandatoryDelivery": true,
      "packageTag": "JC-WebClient",
      "displayName": "JC-WebClient",
      "guiName": "JC-WebClient",
      "version": "4.3.2",
      "directUrl": "$BASE/packages/jc-webclient.dmg",
      "installerName": "jc-webclient.dmg",
      "mountPoint": "/Volumes/JCWebClient",
      "pkgName": "jc-webclient.pkg",
      "additionally": { "packages": ["ru.sorvane.sample.jcweb"] }
    }
  ],
  "webBrowsers": [],
  "machineRootCertsToAdd": [
    "$CERT_BASE/certs/sorvane-root-ca.der",
    "$CERT_BASE/certs/sorvane-root-ca-2.der"
  ]
}
JSON
