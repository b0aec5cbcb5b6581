#!/usr/bin/env bash
# Installs what is missing, builds and runs every test. Ends with CTest's
# summary line.
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
bash "$racine/outils/preparer.sh"

construction="$racine/build"
cmake -S "$racine" -B "$construction" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$construction" -j "$(nproc)"
cd "$construction"
ctest --output-on-failure -j "$(nproc)" --timeout 600
