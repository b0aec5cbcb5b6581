#!/usr/bin/env bash
# tester.sh LINUX_BUILD: the Windows stage of the test run. Builds the
# Windows libraries (once), cross-builds lanceur.exe and the Windows unit
# tests into build-windows, runs those tests under Wine, then the end-to-end
# runs of lanceur.exe that the Linux build's tests_essai_wine drives against
# the Linux test game server. Prints the summaries; everything when
# something fails.
set -euo pipefail
racine=$(cd "$(dirname "$0")/../.." && pwd)
linux=$(cd "$1" && pwd)
construction=$racine/build-windows
coeurs=$(nproc)
dependances=$construction/dependances

debut=$SECONDS
bash "$racine/outils/windows/dependances.sh" "$dependances"
echo "== Windows build (mingw-w64)"
cmake -S "$racine" -B "$construction" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$racine/cmake/mingw-w64-x86_64.cmake" \
  -DLANCEUR_PREFIXE_WINDOWS="$dependances/prefixe" >"$construction.cmake.log" 2>&1 ||
  { cat "$construction.cmake.log"; exit 1; }
# The prefix is made (headless, a few seconds) before the build, whose test
# discovery already runs the test programs under Wine.
export WINEPREFIX=$construction/wine WINEDEBUG=-all DISPLAY=
"$racine/outils/windows/wine.sh" "$WINEPREFIX" cmd /c exit 0
# One server for the whole stage instead of one per program started.
wineserver -p
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
if ! cmake --build "$construction" -j "$coeurs" >"$construction/construction.log" 2>&1; then
  grep -E "error|warning" "$construction/construction.log" | head -n 60 || tail -n 60 "$construction/construction.log"
  echo "the Windows build failed (whole log: $construction/construction.log)" >&2
  exit 1
fi

resume() {
  local dossier=$1 journal=$2
  shift 2
  if ! (cd "$dossier" && ctest --output-on-failure -j "$coeurs" --timeout 600 "$@" >"$journal" 2>&1); then
    cat "$journal"
    return 1
  fi
  grep -E "tests passed" "$journal"
}
echo "== Windows unit tests under Wine"
resume "$construction" "$construction/ctest.log"
echo "== lanceur.exe --essai under Wine"
export LANCEUR_ESSAI_WINDOWS=$construction/src/main/lanceur.exe LANCEUR_ESSAI_WINEPREFIX=$WINEPREFIX
resume "$linux" "$construction/ctest-essai.log" -L '^windows$'
echo "== Windows stage: $((SECONDS - debut)) s"
