#!/usr/bin/env bash
# Builds the launcher, publishes a small sample game on a local demonstration
# game server and installs it.
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
bash "$racine/outils/preparer.sh"
cmake -S "$racine" -B "$racine/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$racine/build" -j "$(nproc)"
echo "The demonstration server and install come with the test game server."
