#!/usr/bin/env bash
# Builds the launcher, publishes a small sample game on a local demonstration
# game server, installs it with the launcher's test command line, then
# publishes an update that changes one file in the middle and installs that:
# only the pieces around the change travel.
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
bash "$racine/outils/preparer.sh"
construction="$racine/build"
cmake -S "$racine" -B "$construction" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$construction" -j "$(nproc)"

publier="$construction/outils/publier"
serveur_jeu="$construction/outils/serveur-jeu"
lanceur="$construction/src/main/lanceur"
demo="$construction/demo"
rm -rf "$demo"
mkdir -p "$demo/jeu/donnees" "$demo/serveur"

# The sample game: a program and two data files, the larger one a few pieces long.
printf '#!/bin/sh\necho "Cloudmere sample game"\n' >"$demo/jeu/Cloudmere.exe"
chmod +x "$demo/jeu/Cloudmere.exe"
# The same bytes at every run, so the demonstration always shows the same pieces.
seq -f 'Cloudmere world cell %.0f: wind, clouds, altitude' 1 130000 >"$demo/jeu/donnees/monde.pak"
printf 'Welcome to Cloudmere.\n' >"$demo/jeu/lisez-moi.txt"
"$publier" "$demo/jeu" "$demo/serveur" --version 1.0 --morceaux 131072,524288,2097152
printf '[{"titre":"Cloudmere 1.0","texte":"The sample game is online."}]' >"$demo/serveur/nouvelles.json"
printf '{"maj":%s,"joueurs":3,"joueurs_max":64,"version":"1.0"}' "$(date +%s)" >"$demo/serveur/serveur.json"

coproc SERVEUR { exec "$serveur_jeu" "$demo/serveur" --fin-entree; }
pid=$SERVEUR_PID
trap 'exec {SERVEUR[1]}>&- 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT
read -r -u "${SERVEUR[0]}" _ port
export LANCEUR_SERVEUR="http://127.0.0.1:$port/"
echo "Demonstration game server on $LANCEUR_SERVEUR"

# Every line the launcher prints is shown; a failing step stops the
# demonstration with the launcher's exit code.
essai() {
  echo "\$ lanceur --essai $demo/donnees $*"
  "$lanceur" --essai "$demo/donnees" "$@"
}
essai installer
essai etat
essai serveur

# The update: a few bytes inserted in the middle of the large file.
{
  head -c 3000000 "$demo/jeu/donnees/monde.pak"
  printf 'a new region of the world'
  tail -c +3000001 "$demo/jeu/donnees/monde.pak"
} >"$demo/monde.pak" && mv "$demo/monde.pak" "$demo/jeu/donnees/monde.pak"
"$publier" "$demo/jeu" "$demo/serveur" --version 1.1 --morceaux 131072,524288,2097152
essai installer
essai etat
