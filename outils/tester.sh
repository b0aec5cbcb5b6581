#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: first under
# AddressSanitizer with UndefinedBehaviorSanitizer and under ThreadSanitizer
# (any report fails the run), then every fuzz target for a bounded time, then
# the normal build last. Ends with CTest's summary line.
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

sanitiser() {
  local dossier="$racine/$1" sanitiseurs=$2 exclus="$exclus_noms${3:+|$3}"
  echo "== tests under -fsanitize=$sanitiseurs"
  cmake -S "$racine" -B "$dossier" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLANCEUR_SANITISEURS="$sanitiseurs" >/dev/null
  cmake --build "$dossier" -j "$coeurs" >/dev/null
  # Only the summary when all pass; everything when something fails.
  if ! (cd "$dossier" && ctest --output-on-failure -j "$coeurs" --timeout 600 -LE "$exclus_etiquettes" \
    -E "$exclus" >"$dossier/ctest.log" 2>&1); then
    cat "$dossier/ctest.log"
    echo "tests under -fsanitize=$sanitiseurs failed" >&2
    exit 1
  fi
  grep -E "tests passed" "$dossier/ctest.log"
}
sanitiser build-asan address,undefined
# Twenty thousand files rebuilt, each through a freshly zeroed 1 MiB buffer
# whose every byte TSan shadows: minutes under TSan, seconds under ASan,
# which keeps the test. It runs on one thread, so TSan has nothing to add.
sanitiser build-tsan thread '^ServeurHostile\.AManifestOfTensOfThousandsOfFiles$'

echo "== fuzz targets"
bash "$racine/outils/fuzzer.sh" 45

construction="$racine/build"
cmake -S "$racine" -B "$construction" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$construction" -j "$coeurs"
cd "$construction"
# CTest lists skipped tests after its summary; the summary is repeated last so
# that it closes the run.
set +e
ctest --output-on-failure -j "$coeurs" --timeout 600 2>&1 | tee "$construction/ctest.log"
code=${PIPESTATUS[0]}
set -e
grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$construction/ctest.log" | tail -n 1
exit "$code"
