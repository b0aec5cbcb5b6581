#!/usr/bin/env bash
# Installs everything the build, the tests, the bench and the demonstration
# need on a Debian 12 machine, leaves no system service running, and stops
# with a clear message when a tool is too old. Idempotent: a second run
# installs nothing.
set -euo pipefail

# Each package is named for what uses it, even when another one would bring
# it along: nothing is left to chance dependencies.
paquets=(
  build-essential cmake pkg-config git
  libssl-dev libcurl4-openssl-dev libzstd-dev zstd nlohmann-json3-dev libfmt-dev
  libgtest-dev libgmock-dev libcpp-httplib-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev
  xvfb xauth twm xdotool x11-utils imagemagick librsvg2-bin dbus
  chromium
  # The tests' own tools: chattr, mkfs.ext4 and mount, and the sources from
  # which localedef makes the German locale that a formatting test runs under.
  e2fsprogs mount locales
  clang-16 libclang-rt-16-dev libfuzzer-16-dev
  # The bench and its smoke test: GNU time (/usr/bin/time), the reference
  # tools, and the interpreter of bench/banc.py.
  nginx casync hyperfine time curl openssl python3
  # The Windows build and its tests: the cross-compiler, Wine, and
  # dpkg-source for the libraries built from Debian's sources.
  g++-mingw-w64-x86-64-posix wine wine64 dpkg-dev
)

manquants=()
for p in "${paquets[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || manquants+=("$p")
done
# Node.js may come from another source than Debian's; only add it when absent.
command -v npm >/dev/null 2>&1 || manquants+=(nodejs npm)

sudo_=""
[ "$(id -u)" -eq 0 ] || sudo_="sudo"

if ((${#manquants[@]})); then
  # No service may start while packages install (nginx would serve port 80):
  # invoke-rc.d and deb-systemd-invoke ask policy-rc.d, and 101 forbids.
  # A policy already there (containers have one) is left as it is.
  politique=/usr/sbin/policy-rc.d
  if [ ! -e "$politique" ]; then
    printf '#!/bin/sh\n# Written by outils/preparer.sh for the length of one install.\nexit 101\n' |
      $sudo_ tee "$politique" >/dev/null
    $sudo_ chmod 755 "$politique"
    trap '$sudo_ rm -f "$politique"' EXIT
  fi
  $sudo_ apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_ apt-get install -y -qq --no-install-recommends "${manquants[@]}"
fi

# nginx is only the bench's reference tool, and the bench runs its own on
# loopback: the system's service stays stopped and is not started at boot.
# Checked at every run, so a machine set up before this is mended too.
if dpkg-query -W -f='${Status}' nginx 2>/dev/null | grep -q "install ok installed"; then
  if [ -d /run/systemd/system ]; then
    if systemctl is-enabled --quiet nginx 2>/dev/null || systemctl is-active --quiet nginx 2>/dev/null; then
      $sudo_ systemctl disable --now --quiet nginx
    fi
  else
    # Without systemd: the SysV script, and its start links for the next boot.
    if [ -s /run/nginx.pid ] && pgrep -F /run/nginx.pid >/dev/null 2>&1; then
      $sudo_ /etc/init.d/nginx stop >/dev/null
    fi
    if compgen -G '/etc/rc[2-5].d/S[0-9][0-9]nginx' >/dev/null; then
      $sudo_ update-rc.d nginx disable >/dev/null 2>&1
    fi
  fi
fi

# Tools that may come from elsewhere than Debian 12 (or a hand-made PATH),
# each with the oldest version the build or the tests accept.
trop_vieux=()
au_moins() {
  local nom=$1 trouvee=$2 voulue=$3 pour=$4
  if [ -z "$trouvee" ] || [ "$(printf '%s\n%s\n' "$voulue" "$trouvee" | sort -V | head -n 1)" != "$voulue" ]; then
    trop_vieux+=("$nom ${trouvee:-(not found)} is too old: $pour needs $voulue or newer")
  fi
}
au_moins cmake "$(cmake --version 2>/dev/null | sed -n 's/^cmake version //p')" 3.25 "the build"
au_moins g++ "$(g++ -dumpfullversion 2>/dev/null || true)" 12 "the build (C++23)"
au_moins node "$(node -p process.versions.node 2>/dev/null || true)" 18 "the page tests (playwright-core)"
au_moins npm "$(npm --version 2>/dev/null || true)" 7 "package-lock.json (version 3)"
if ((${#trop_vieux[@]})); then
  {
    echo "================================================================"
    echo "outils/preparer.sh: the machine can't build or test the launcher:"
    printf '  %s\n' "${trop_vieux[@]}"
    echo "Debian 12's own packages are recent enough (apt-get install cmake g++ nodejs npm)."
    echo "================================================================"
  } >&2
  exit 1
fi

racine=$(cd "$(dirname "$0")/.." && pwd)
if [ -f "$racine/package.json" ]; then
  cd "$racine"
  if [ ! -d node_modules ] || [ package-lock.json -nt node_modules ]; then
    # Engine-strict: a package that refuses this Node.js fails here, loudly,
    # rather than in every page test.
    npm ci --no-audit --no-fund --engine-strict
  fi
fi
