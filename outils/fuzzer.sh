#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer, then runs each for a
# bounded time, all at once, from the committed seeds (fuzz/corpus/<target>/,
# which also hold every input that once crashed: they are replayed first).
# New inputs go to the build folder, never into the repository. Fails when a
# target crashes, leaks, times out or breaks a property; the input is kept
# under <build>/plantages/.
# Usage: outils/fuzzer.sh [seconds per target, default 45]
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
duree=${1:-45}
construction="$racine/build-fuzz"

cmake -S "$racine/fuzz" -B "$construction" -DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_C_COMPILER=clang-16 \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$construction" -j "$(nproc)" >/dev/null

# The record target writes a file per run: memory-backed when possible.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
mkdir -p "$construction/plantages"
pids=()
noms=()
for graines in "$racine"/fuzz/corpus/*/; do
  nom=$(basename "$graines")
  cible="$construction/fuzz_$nom"
  [ -x "$cible" ] || { echo "fuzz: no target for the corpus $nom" >&2; exit 1; }
  travail="$construction/corpus/$nom"
  mkdir -p "$travail"
  "$cible" "$travail" "$graines" -max_total_time="$duree" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$construction/plantages/$nom-" >"$construction/$nom.log" 2>&1 &
  pids+=($!)
  noms+=("$nom")
done

echec=0
for i in "${!pids[@]}"; do
  nom=${noms[$i]}
  if wait "${pids[$i]}"; then
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$construction/$nom.log")
    echo "fuzz_$nom: ${execs:-?} runs in ${duree}s, no crash"
  else
    echo "fuzz_$nom: FAILED, see $construction/$nom.log" >&2
    grep -E "^(==[0-9]+==ERROR|SUMMARY|property broken|artifact_prefix)" "$construction/$nom.log" | head -5 >&2 || true
    echec=1
  fi
done
exit $echec
