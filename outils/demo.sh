#!/usr/bin/env bash
# Builds the launcher and publishes a small sample game on a local
# demonstration game server.
# - With a display ($DISPLAY set): opens the launcher's window on that server
#   (the lanceur-demo build); Enter in the terminal publishes an update, which
#   the window offers at its next check. Its data stays under build/demo.
# - Without one, or when the window can't open: installs the game with the
#   launcher's test command line, then publishes an update that changes one
#   file in the middle and installs that: only the pieces around the change
#   travel.
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
bash "$racine/outils/preparer.sh"
construction="$racine/build"
cmake -S "$racine" -B "$construction" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only what the demonstration runs: a fresh machine need not build the tests.
cibles=(lanceur publier serveur-jeu)
if [[ -n "${DISPLAY:-}" ]]; then cibles+=(lanceur-demo); fi
cmake --build "$construction" -j "$(nproc)" --target "${cibles[@]}"

publier="$construction/outils/publier"
serveur_jeu="$construction/outils/serveur-jeu"
lanceur="$construction/src/main/lanceur"
lanceur_demo="$construction/src/main/lanceur-demo"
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

# The multiplayer status counts as online while its "maj" is less than half a
# minute old.
etat_serveur() {
  printf '{"maj":%s,"joueurs":3,"joueurs_max":64,"version":"1.0"}' "$(date +%s)" >"$demo/serveur/serveur.json.tmp"
  mv "$demo/serveur/serveur.json.tmp" "$demo/serveur/serveur.json"
}
etat_serveur

# The update: a few bytes inserted in the middle of the large file.
mise_a_jour_publiee=false
publier_mise_a_jour() {
  if [[ $mise_a_jour_publiee == true ]]; then return; fi
  mise_a_jour_publiee=true
  {
    head -c 3000000 "$demo/jeu/donnees/monde.pak"
    printf 'a new region of the world'
    tail -c +3000001 "$demo/jeu/donnees/monde.pak"
  } >"$demo/monde.pak" && mv "$demo/monde.pak" "$demo/jeu/donnees/monde.pak"
  "$publier" "$demo/jeu" "$demo/serveur" --version 1.1 --morceaux 131072,524288,2097152
}

# The window's server is built into lanceur-demo: a fixed loopback port.
port_voulu=0
if [[ -n "${DISPLAY:-}" ]]; then
  port_voulu=$(sed -n 's/^LANCEUR_PORT_DEMO:STRING=//p' "$construction/CMakeCache.txt")
fi
coproc SERVEUR { exec "$serveur_jeu" "$demo/serveur" --port "$port_voulu" --fin-entree; }
pid_serveur=$SERVEUR_PID
trap 'exec {SERVEUR[1]}>&- 2>/dev/null || true; wait "$pid_serveur" 2>/dev/null || true' EXIT
if ! read -r -u "${SERVEUR[0]}" _ port; then
  echo "The demonstration game server did not start (port $port_voulu in use?)" >&2
  exit 1
fi
echo "Demonstration game server on http://127.0.0.1:$port/"

fenetre() {
  echo "Opening the launcher window; its data folder is $demo/fenetre/com.cloudmere.lanceur."
  XDG_DATA_HOME="$demo/fenetre" "$lanceur_demo" &
  local pid=$! code=0
  if [[ -t 0 ]]; then echo "Press Enter here to publish version 1.1; close the window to end."; fi
  while kill -0 "$pid" 2>/dev/null; do
    etat_serveur
    if [[ $mise_a_jour_publiee == false && -t 0 ]]; then
      if read -r -t 2 _; then
        publier_mise_a_jour
        echo "Version 1.1 is published: the window offers it at its next check (on focus, after 10 s)."
      fi
    else
      sleep 2
    fi
  done
  wait "$pid" || code=$?
  return "$code"
}

essai() {
  echo "\$ lanceur --essai $demo/donnees $*"
  LANCEUR_SERVEUR="http://127.0.0.1:$port/" "$lanceur" --essai "$demo/donnees" "$@"
}

demonstration_essai() {
  # Every line the launcher prints is shown; a failing step stops the
  # demonstration with the launcher's exit code.
  essai installer
  essai etat
  essai serveur
  publier_mise_a_jour
  essai installer
  essai etat
}

if [[ -n "${DISPLAY:-}" ]]; then
  code=0
  fenetre || code=$?
  # 101: the window application could not start (no reachable display).
  if [[ $code -ne 101 ]]; then exit "$code"; fi
  echo "The window could not open: the test command line instead."
fi
demonstration_essai
