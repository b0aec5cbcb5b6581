#!/usr/bin/env bash
# Installs everything the build, the tests and the demonstration need on a
# Debian 12 machine. Idempotent: a second run installs nothing.
set -euo pipefail

paquets=(
  build-essential cmake pkg-config git
  libssl-dev libcurl4-openssl-dev libzstd-dev zstd nlohmann-json3-dev libfmt-dev
  libgtest-dev libgmock-dev libcpp-httplib-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev
  xvfb xauth twm xdotool x11-utils imagemagick librsvg2-bin dbus
  chromium
  clang-16 libclang-rt-16-dev libfuzzer-16-dev
  nginx casync hyperfine
  g++-mingw-w64-x86-64-posix wine wine64 dpkg-dev
)

manquants=()
for p in "${paquets[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || manquants+=("$p")
done
# Node.js may come from another source than Debian's; only add it when absent.
command -v npm >/dev/null 2>&1 || manquants+=(nodejs npm)

if ((${#manquants[@]})); then
  sudo_=""
  [ "$(id -u)" -eq 0 ] || sudo_="sudo"
  $sudo_ apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_ apt-get install -y -qq --no-install-recommends "${manquants[@]}"
fi

racine=$(cd "$(dirname "$0")/.." && pwd)
if [ -f "$racine/package.json" ]; then
  cd "$racine"
  if [ ! -d node_modules ] || [ package-lock.json -nt node_modules ]; then
    npm ci --no-audit --no-fund --loglevel=error
  fi
fi
