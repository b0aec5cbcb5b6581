#!/usr/bin/env bash
# The two programs as scripts use them: publish a folder, serve the tree, read
# the announced port, fetch over loopback, stop by closing standard input.
set -euo pipefail
publier=$1
serveur=$2
dossier=$(mktemp -d)
trap 'rm -rf "$dossier"' EXIT

mkdir -p "$dossier/jeu/donnees"
printf 'programme' >"$dossier/jeu/Jeu.exe"
head -c 200000 /dev/zero | tr '\0' 'x' >"$dossier/jeu/donnees/a.pak"
"$publier" "$dossier/jeu" "$dossier/arbre" --version 1.2 --niveau 5 --morceaux 4096,16384,65536 >"$dossier/sortie"
grep -q "new pieces" "$dossier/sortie"
[ "$(cat "$dossier/arbre/version.json")" = '{"version":"1.2","manifeste":"manifeste-1.2.json"}' ]
if "$publier" "$dossier/jeu" "$dossier/arbre" 2>/dev/null; then echo "publier accepted no version"; exit 1; fi

obtenir() {  # obtenir PORT PATH: the status line of a GET
  exec 3<>"/dev/tcp/127.0.0.1/$1"
  printf 'GET /%s HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n' "$2" >&3
  head -n 1 <&3 | tr -d '\r'
  exec 3<&-
}

coproc SERVEUR { exec "$serveur" "$dossier/arbre" --fin-entree --panne nouvelles.json=503; }
read -r -u "${SERVEUR[0]}" mot port
[ "$mot" = PORT ]
[ "$(obtenir "$port" version.json)" = "HTTP/1.1 200 OK" ]
[ "$(obtenir "$port" nouvelles.json)" = "HTTP/1.1 503 Service Unavailable" ]
[ "$(obtenir "$port" absent)" = "HTTP/1.1 404 Not Found" ]
pid=$SERVEUR_PID
exec {SERVEUR[1]}>&-
wait "$pid"
echo "programs OK"
