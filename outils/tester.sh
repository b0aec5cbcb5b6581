#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: first under
# AddressSanitizer with UndefinedBehaviorSanitizer and under ThreadSanitizer
# (any report fails the run), then every fuzz target for a bounded time, then
# a Release build (compiled only, for its warnings), then the Windows build
# with its tests under Wine, then the normal build last. Warnings are errors
# in every build here. A failing stage prints the failing tests' output only
# (every test's is in <build>/ctest.log), and each stage ends with CTest's
# summary line.
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
bash "$racine/outils/preparer.sh"
coeurs=$(nproc)

# Window tests (GTK/WebKit, Xvfb) and the page's browser tests stay out of the
# sanitized runs: those libraries are not instrumented and the page tests run
# no program of ours.
# The memory-bound test measures the process's peak resident size, which the
# sanitizers' shadow memory and quarantine inflate by design.
exclus_etiquettes='^fenetre$'
exclus_noms='^page_|^Installation\.MemoireBorneeQuelleQueSoitLaTailleDuJeu$'
suppressions="$racine/outils/sanitiseurs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$suppressions/tsan.supp:print_suppressions=0"

# configurer <folder> <cmake options...>: a build of the tree with warnings as errors.
configurer() {
  local dossier=$1
  shift
  cmake -S "$racine" -B "$dossier" -DLANCEUR_WERROR=ON "$@" >/dev/null
}

# essais <folder> <ctest options...>: runs the tests of a build. Every test's
# output goes to <folder>/ctest.log; shown are only the failing tests' output,
# CTest's list of failures, and its summary line last. Returns CTest's code.
essais() {
  local dossier=$1 code=0
  shift
  (cd "$dossier" && ctest --output-on-failure -j "$coeurs" --timeout 600 "$@") >"$dossier/ctest.log" 2>&1 || code=$?
  if ((code)); then
    awk '
      /^ +Start +[0-9]+: / { garder = 0; next }
      /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / { garder = /\*\*\*/ && !/\*\*\*Skipped/ }
      /^[0-9]+% tests passed, / { garder = 0; resume = 1; next }
      resume && /^The following tests FAILED:/ { echecs = 1 }
      garder || echecs { print }
    ' "$dossier/ctest.log"
  fi
  grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$dossier/ctest.log" | tail -n 1 ||
    tail -n 20 "$dossier/ctest.log"
  return "$code"
}

sanitiser() {
  local dossier="$racine/$1" sanitiseurs=$2 exclus="$exclus_noms${3:+|$3}"
  echo "== tests under -fsanitize=$sanitiseurs"
  configurer "$dossier" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLANCEUR_SANITISEURS="$sanitiseurs"
  cmake --build "$dossier" -j "$coeurs" >/dev/null
  if ! essais "$dossier" -LE "$exclus_etiquettes" -E "$exclus"; then
    echo "tests under -fsanitize=$sanitiseurs failed" >&2
    exit 1
  fi
}
sanitiser build-asan address,undefined
# Twenty thousand files rebuilt, each through a freshly zeroed 1 MiB buffer
# whose every byte TSan shadows: minutes under TSan, seconds under ASan,
# which keeps the test. It runs on one thread, so TSan has nothing to add.
sanitiser build-tsan thread '^ServeurHostile\.AManifestOfTensOfThousandsOfFiles$'

echo "== fuzz targets"
bash "$racine/outils/fuzzer.sh" 45

# The release build type optimises harder, and g++ then warns where the
# other types do not: compiled here, tests included, but not run.
echo "== Release build"
configurer "$racine/build-release" -DCMAKE_BUILD_TYPE=Release
cmake --build "$racine/build-release" -j "$coeurs" >/dev/null

construction="$racine/build"
configurer "$construction" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$construction" -j "$coeurs" >/dev/null

# The Windows build: its libraries built once from Debian's sources, its unit
# tests under Wine (headless, a prefix in the build folder), then
# lanceur.exe's test command line driven under Wine by the Linux build's
# tests_essai_wine, which the plain run below skips.
echo "== Windows build, tests under Wine"
windows="$racine/build-windows"
bash "$racine/outils/windows/dependances.sh" "$windows/dependances"
configurer "$windows" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$racine/cmake/mingw-w64-x86_64.cmake" -DLANCEUR_PREFIXE_WINDOWS="$windows/dependances/prefixe"
# The prefix is made first: the build's test discovery runs under Wine with
# a time bound, which a first start's few seconds must not eat.
"$racine/outils/windows/wine.sh" "$windows/wine" cmd /c exit 0
cmake --build "$windows" -j "$coeurs" >/dev/null
# A Wine server that is ending when a program starts can make that start
# fail at once, so each run waits for the previous run's server to be gone.
# (A persistent server is no way out: Wine's services, kept alive with it,
# hold the tests' output pipes open.)
fin_serveur_wine() { WINEPREFIX="$windows/wine" wineserver -w; }
fin_serveur_wine
essais "$windows" || exit 1
fin_serveur_wine
LANCEUR_ESSAI_WINDOWS="$windows/src/main/lanceur.exe" LANCEUR_ESSAI_WINEPREFIX="$windows/wine" \
  essais "$construction" -L '^windows$' || exit 1

echo "== tests"
essais "$construction"
