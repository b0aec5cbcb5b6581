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
