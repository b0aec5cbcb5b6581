#!/usr/bin/env bash
# wine.sh PREFIX PROGRAM.exe [ARGUMENTS...]: runs a Windows program under
# Wine in its own prefix, headless and quiet. The prefix is made on first
# use; concurrent first uses (parallel tests) wait for one another.
set -euo pipefail
# Wine wants an absolute prefix.
mkdir -p "$1"
WINEPREFIX=$(cd "$1" && pwd)
export WINEPREFIX
shift
export WINEDEBUG=-all DISPLAY= WAYLAND_DISPLAY=
# Wine converts file names, command lines and its standard streams with the
# Unix locale's character set: without a UTF-8 locale (no LANG, as in cron, a
# container or a fresh root shell) every letter outside ASCII is lost. Forced
# whatever the caller's locale is, so that a run is the same on every
# machine; C.UTF-8 ships with libc-bin, so every Debian 12 has it.
export LC_ALL=C.UTF-8
# No Mono or Gecko installer prompt while the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/.pret" ]; then
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.pret" ]; then
      wine wineboot -i >/dev/null 2>&1
      wineserver -w
      touch "$WINEPREFIX/.pret"
    fi
  ) 9>"$WINEPREFIX.verrou"
fi
exec wine "$@"
