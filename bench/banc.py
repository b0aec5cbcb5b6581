#!/usr/bin/env python3
"""The launcher's benchmark: install, update, repair, move, state and uninstall
of a synthetic game served by nginx on 127.0.0.1, each measured beside a
reference tool on the same data (curl, casync, openssl, cp + sha256sum, du).

  python3 bench/banc.py [--taille 2G] [--construction build] [--resultats FILE]
  python3 bench/banc.py --fichiers 200000 [--construction build] [--resultats FILE]

See bench/README.md. Exit code 77 means a needed tool is missing (the smoke
test reports it as skipped).
"""

import argparse
import contextlib
import hashlib
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field

ICI = os.path.dirname(os.path.abspath(__file__))
RACINE = os.path.dirname(ICI)
sys.path.insert(0, ICI)
sys.dont_write_bytecode = True  # nothing written into the source tree
import generer  # noqa: E402

IGNORE = 77
MIB = 1024 * 1024
PIC_MAX = 64 * MIB  # peak resident memory of any launcher operation
ETAT_HORS_LIGNE_MUR = 0.050  # seconds, etat with the server unreachable
ETAT_HORS_LIGNE_PIC = 24 * MIB
FOIS_MANIFESTE = 4  # peak resident memory of the install, in manifest sizes, for many files


class Manque(Exception):
    """A tool the benchmark needs is missing: the run is skipped, not failed."""


@dataclass
class Mesure:
    mur: float  # wall seconds
    cpu: float  # user + system seconds, children included
    pic: int  # peak resident set size of the largest process, bytes
    octets: int | None = None  # body bytes served by nginx meanwhile
    requetes: int | None = None  # requests served by nginx meanwhile
    sortie: str = ""
    phases: list = field(default_factory=list)  # (progress step, seconds until the next step or the end)


@dataclass
class Ligne:
    operation: str
    nous: Mesure
    reference: str = ""
    ref: Mesure | None = None
    cible: str = ""
    respectee: bool | None = None
    note: str = ""


def journal(texte):
    print(f"[banc {time.strftime('%H:%M:%S')}] {texte}", flush=True)


class Nginx:
    """A private nginx serving `racine` on a free loopback port, with its own
    prefix, pid file and logs, started as a child process."""

    def __init__(self, prefixe, racine):
        self.prefixe = prefixe
        self.racine = racine
        self.processus = None
        self.journal_acces = os.path.join(prefixe, "logs", "access.log")
        self.position = 0

    def demarrer(self):
        for sous in ("logs", "temp", "conf"):
            os.makedirs(os.path.join(self.prefixe, sous), exist_ok=True)
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            self.port = s.getsockname()[1]
        utilisateur = "user root root;" if os.geteuid() == 0 else ""
        conf = f"""
{utilisateur}
daemon off;
worker_processes 4;
pid {self.prefixe}/logs/nginx.pid;
error_log {self.prefixe}/logs/error.log warn;
events {{ worker_connections 1024; }}
http {{
  types {{ }}
  default_type application/octet-stream;
  sendfile on;
  tcp_nopush on;
  keepalive_requests 100000;
  keepalive_timeout 60s;
  client_body_temp_path {self.prefixe}/temp/body;
  proxy_temp_path {self.prefixe}/temp/proxy;
  fastcgi_temp_path {self.prefixe}/temp/fastcgi;
  uwsgi_temp_path {self.prefixe}/temp/uwsgi;
  scgi_temp_path {self.prefixe}/temp/scgi;
  log_format banc '$status $body_bytes_sent $request_uri';
  access_log {self.journal_acces} banc;
  server {{
    listen 127.0.0.1:{self.port};
    root {self.racine};
  }}
}}
"""
        chemin_conf = os.path.join(self.prefixe, "conf", "nginx.conf")
        with open(chemin_conf, "w") as f:
            f.write(conf)
        self.processus = subprocess.Popen(
            ["nginx", "-p", self.prefixe, "-e", os.path.join(self.prefixe, "logs", "error.log"), "-c", chemin_conf],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        limite = time.monotonic() + 10
        while time.monotonic() < limite:
            if self.processus.poll() is not None:
                raise RuntimeError(f"nginx did not start: {self.processus.stderr.read().decode(errors='replace')}")
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=0.2):
                    break
            except OSError:
                time.sleep(0.02)
        else:
            raise RuntimeError("nginx did not listen within 10 s")
        self.adresse = f"http://127.0.0.1:{self.port}"
        self.marquer()

    def marquer(self):
        self.position = os.path.getsize(self.journal_acces) if os.path.exists(self.journal_acces) else 0

    def depuis_marque(self):
        """(body bytes, requests, per-status counts) logged since the last mark."""
        octets, requetes, statuts = 0, 0, {}
        with open(self.journal_acces, "rb") as f:
            f.seek(self.position)
            for ligne in f.read().decode(errors="replace").splitlines():
                champs = ligne.split(" ", 2)
                if len(champs) < 2:
                    continue
                requetes += 1
                octets += int(champs[1])
                statuts[champs[0]] = statuts.get(champs[0], 0) + 1
        return octets, requetes, statuts

    def arreter(self):
        if self.processus and self.processus.poll() is None:
            self.processus.send_signal(signal.SIGQUIT)
            try:
                self.processus.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.processus.kill()
                self.processus.wait()


def mesurer(commande, env=None, serveur=None, sortie=None, accepter_echec=False):
    """Runs `commande` under /usr/bin/time, returning its wall time, CPU time
    and peak RSS (children included: the largest process of a pipeline), the
    time spent in each progress step it printed, and what nginx served
    meanwhile. GNU time forks from a small process, so the peak is not
    inflated by this script's own memory, as a child forked from Python would
    be (the kernel carries the pre-exec peak over exec)."""
    if serveur:
        serveur.marquer()
    if isinstance(commande, str):
        commande = ["bash", "-c", "set -o pipefail; " + commande]
    debuts = []  # (step, seconds since the start) at each step's first line
    lignes = []
    with tempfile.NamedTemporaryFile("r", suffix=".time") as temps:
        debut = time.monotonic()
        processus = subprocess.Popen(["/usr/bin/time", "-f", "%U %S %M", "-o", temps.name, *commande], env=env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        for brute in processus.stdout:
            ligne = brute.decode(errors="replace")
            lignes.append(ligne)
            if ligne.startswith("PROGRESSION "):
                etape = ligne.split()[1]
                if not debuts or debuts[-1][0] != etape:
                    debuts.append((etape, time.monotonic() - debut))
        code = processus.wait()
        mur = time.monotonic() - debut
        champs = temps.read().split()[-3:]
    texte = "".join(lignes)
    if sortie:
        with open(sortie, "w") as f:
            f.write(texte)
    if code != 0 and not accepter_echec:
        raise RuntimeError(f"{commande!r} failed ({code}):\n{texte[-3000:]}")
    m = Mesure(mur=mur, cpu=float(champs[0]) + float(champs[1]), pic=int(champs[2]) * 1024, sortie=texte)
    m.phases = [(e, (debuts[k + 1][1] if k + 1 < len(debuts) else mur) - t) for k, (e, t) in enumerate(debuts)]
    if serveur:
        m.octets, m.requetes, _ = serveur.depuis_marque()
    return m


def vider(dossier):
    shutil.rmtree(dossier, ignore_errors=True)
    os.makedirs(dossier)


def repeter(n, faire, avant=None):
    """The fastest of `n` runs of `faire`; `avant` restores the starting state
    before every run but the first."""
    meilleure = None
    for i in range(n):
        if i and avant:
            avant()
        m = faire()
        if meilleure is None or m.mur < meilleure.mur:
            meilleure = m
    return meilleure


def empreintes(dossier, ignorer=()):
    resultat = {}
    for base, _, noms in os.walk(dossier):
        for nom in noms:
            complet = os.path.join(base, nom)
            relatif = os.path.relpath(complet, dossier)
            if relatif in ignorer:
                continue
            h = hashlib.sha256()
            with open(complet, "rb") as f:
                while bloc := f.read(MIB):
                    h.update(bloc)
            resultat[relatif] = h.hexdigest()
    return resultat


def verifier_copie(source, jeu):
    """The installed game holds exactly the source's files and bytes."""
    attendu = empreintes(source)
    obtenu = empreintes(jeu, ignorer={"lanceur-version.json", "lanceur-nuvolane.txt"})
    if attendu != obtenu:
        manquants = sorted(set(attendu) - set(obtenu))[:5]
        en_trop = sorted(set(obtenu) - set(attendu))[:5]
        differents = sorted(k for k in attendu if k in obtenu and attendu[k] != obtenu[k])[:5]
        raise RuntimeError(f"{jeu} differs from {source}: missing {manquants}, extra {en_trop}, differ {differents}")


def pieces(manifeste):
    """Unique pieces of a manifest, in order: h -> z."""
    resultat = {}
    for f in manifeste["fichiers"]:
        for m in f["morceaux"]:
            resultat.setdefault(m["h"], m["z"])
    return resultat


def lire_publication(arbre):
    with open(os.path.join(arbre, "version.json"), "rb") as f:
        octets_version = f.read()
    version = json.loads(octets_version)
    with open(os.path.join(arbre, version["manifeste"]), "rb") as f:
        octets_manifeste = f.read()
    return json.loads(octets_manifeste), len(octets_version) + len(octets_manifeste), version["manifeste"]


def liste_curl(adresse, hachages, destination, chemin_liste):
    with open(chemin_liste, "w") as f:
        for h in hachages:
            f.write(f'url = "{adresse}/jeu/morceaux/{h[:2]}/{h}.zst"\noutput = "{destination}/{h}.zst"\n')


def commande_curl(chemin_liste):
    return ["curl", "-s", "-S", "-f", "-Z", "--parallel-max", "6", "-K", chemin_liste]


def taille_texte(n):
    for unite, valeur in (("GiB", 1 << 30), ("MiB", 1 << 20), ("KiB", 1 << 10)):
        if n >= valeur:
            return f"{n / valeur:.1f} {unite}"
    return f"{n} B"


class Absente(Exception):
    """The launcher has no such subcommand yet: its row is left out."""


def derniere_ligne_ok(m, quoi):
    lignes = [l for l in m.sortie.splitlines() if l.startswith(("OK ", "ERREUR "))]
    if lignes and lignes[-1].startswith("ERREUR usage :"):
        raise Absente(quoi)
    if not lignes or not lignes[-1].startswith("OK "):
        raise RuntimeError(f"{quoi} did not succeed:\n{m.sortie[-3000:]}")
    return lignes[-1]


def trouver_programme(construction, nom, relatifs):
    for r in relatifs:
        chemin = os.path.join(construction, r)
        if os.path.isfile(chemin) and os.access(chemin, os.X_OK):
            return chemin
    raise RuntimeError(f"{nom} not found under {construction}: build the project first "
                       f"(cmake -S . -B build && cmake --build build -j)")


def ecrire_tableau(lignes, contexte, chemin):
    def s(x):
        return f"{x:.2f}"

    def reseau(m):
        if m is None or m.octets is None:
            return ""
        return f"{taille_texte(m.octets)} / {m.requetes}"

    entete = ["| operation | wall s | CPU s | peak RSS | served / requests | reference | ref wall s | ref CPU s "
              "| ref peak RSS | ref served / requests | ours / ref | target | met |",
              "|---|---|---|---|---|---|---|---|---|---|---|---|---|"]
    corps = []
    for l in lignes:
        n, r = l.nous, l.ref
        ratio = f"{n.mur / r.mur:.2f}" if r and r.mur > 0 else ""
        met = "" if l.respectee is None else ("yes" if l.respectee else "**no**")
        corps.append(f"| {l.operation} | {s(n.mur)} | {s(n.cpu)} | {taille_texte(n.pic)} | {reseau(n)} "
                     f"| {l.reference} | {s(r.mur) if r else ''} | {s(r.cpu) if r else ''} "
                     f"| {taille_texte(r.pic) if r else ''} | {reseau(r)} | {ratio} | {l.cible} | {met} |")
    notes = []
    vues = set()
    for l in lignes:
        if l.note:
            notes.append(f"- {l.operation}: {l.note}")
        if l.nous.phases and l.operation not in vues:
            vues.add(l.operation)
            notes.append(f"- {l.operation}, launcher steps: "
                         + ", ".join(f"{e} {t:.2f} s" for e, t in l.nous.phases if t >= 0.005))
    texte = "\n".join([f"# Benchmark, {contexte['titre']}", ""] + [f"- {k}: {v}" for k, v in contexte["faits"]]
                      + [""] + entete + corps + [""] + (["Notes:", ""] + notes + [""] if notes else []))
    print("\n" + texte)
    if chemin:
        os.makedirs(os.path.dirname(os.path.abspath(chemin)), exist_ok=True)
        with open(chemin, "w") as f:
            f.write(texte)
        journal(f"table written to {chemin}")
    return texte


def executer(args):
    # Each tool with the Debian package that brings it, all named by outils/preparer.sh.
    if not os.access("/usr/bin/time", os.X_OK):
        raise Manque("/usr/bin/time is missing: install the package time (bash outils/preparer.sh does)")
    paquets = {"nginx": "nginx", "casync": "casync", "curl": "curl", "openssl": "openssl",
               "sha256sum": "coreutils", "du": "coreutils", "cp": "coreutils"}
    for outil, paquet in paquets.items():
        if shutil.which(outil) is None:
            raise Manque(f"{outil} is missing: install the package {paquet} (bash outils/preparer.sh does)")
    construction = os.path.abspath(args.construction)
    lanceur = args.lanceur or trouver_programme(construction, "lanceur", ["src/main/lanceur"])
    publier = args.publier or trouver_programme(construction, "publier", ["outils/publier"])
    taille = generer.lire_taille(args.taille)
    n = max(1, args.repetitions)
    morceaux = ["--morceaux", args.morceaux] if args.morceaux else []

    racine = tempfile.mkdtemp(prefix="banc-lanceur-", dir=args.travail)
    os.chmod(racine, 0o755)
    chemin = lambda *p: os.path.join(racine, *p)  # noqa: E731
    serveur = Nginx(chemin("nginx"), chemin("www"))
    lignes = []
    try:
        journal(f"generating a {taille_texte(taille)} game in {racine}")
        generer.creer(chemin("source1"), taille, args.graine)
        arbre = chemin("www", "jeu")
        date = "2026-01-01T00:00:00Z"
        mesurer([publier, chemin("source1"), arbre, "--version", "1.0.0", "--date", date, "--niveau", str(args.niveau), *morceaux])
        manifeste1, octets_meta1, _ = lire_publication(arbre)
        os.makedirs(chemin("www", "casync"))
        magasin = chemin("www", "casync", "magasin")
        mesurer(["casync", "make", f"--store={magasin}", "--compression=zstd", chemin("www", "casync", "v1.caidx"),
                 chemin("source1")])
        serveur.demarrer()
        journal(f"nginx on {serveur.adresse}")
        env = dict(os.environ, LANCEUR_SERVEUR=f"{serveur.adresse}/jeu/")
        donnees = chemin("donnees")
        os.makedirs(donnees)
        absentes = []

        def lancer(quoi, arguments, **options):
            m = mesurer([lanceur, "--essai", donnees, *arguments], env=env, accepter_echec=True, **options)
            derniere_ligne_ok(m, quoi)
            return m

        @contextlib.contextmanager
        def section(nom):
            try:
                yield
            except Absente:
                journal(f"{nom}: the launcher has no such subcommand yet, left out")
                absentes.append(nom)
        jeu = os.path.join(donnees, "jeu")

        # Fresh install.
        journal("fresh install: curl floor")
        os.makedirs(chemin("curl"))
        liste_curl(serveur.adresse, list(pieces(manifeste1)), chemin("curl"), chemin("curl.txt"))
        ref_curl = repeter(n, lambda: mesurer(commande_curl(chemin("curl.txt")), serveur=serveur),
                           lambda: vider(chemin("curl")))
        shutil.rmtree(chemin("curl"))
        journal("fresh install: casync")
        # Once only: minutes at 2 GB.
        ref_casync = mesurer(["casync", "extract", f"--store={serveur.adresse}/casync/magasin",
                              f"{serveur.adresse}/casync/v1.caidx", chemin("casync-v1")], serveur=serveur)
        journal("fresh install: launcher")
        nous = repeter(n, lambda: lancer("installer", ["installer"], serveur=serveur, sortie=chemin("installer.txt")),
                       lambda: shutil.rmtree(jeu))
        verifier_copie(chemin("source1"), jeu)
        z1 = sum(pieces(manifeste1).values())
        lignes.append(Ligne("fresh install", nous, "curl -Z --parallel-max 6, same pieces", ref_curl,
                            "<= 2.5x curl", nous.mur <= 2.5 * ref_curl.mur,
                            f"{len(pieces(manifeste1))} pieces, {taille_texte(z1)} compressed"))
        lignes.append(Ligne("fresh install", nous, "casync extract (zstd store over HTTP)", ref_casync,
                            ">= 5x faster than casync", nous.mur * 5 <= ref_casync.mur))

        with section("no-op update"):
            journal("no-op update")
            nous = lancer("no-op installer", ["installer"], serveur=serveur)
            lignes.append(Ligne("no-op update", nous, cible=f"only version record + manifest ({octets_meta1} B)",
                                respectee=nous.octets == octets_meta1))

        # Update after about 5% of the content changed.
        journal("preparing the next version")
        subprocess.run(["cp", "-a", chemin("source1"), chemin("source2")], check=True)
        generer.modifier(chemin("source2"), args.graine)
        mesurer([publier, chemin("source2"), arbre, "--version", "1.1.0", "--date", date, "--niveau", str(args.niveau), *morceaux])
        manifeste2, octets_meta2, _ = lire_publication(arbre)
        mesurer(["casync", "make", f"--store={magasin}", "--compression=zstd", chemin("www", "casync", "v2.caidx"),
                 chemin("source2")])
        anciens = pieces(manifeste1)
        nouveaux = {h: z for h, z in pieces(manifeste2).items() if h not in anciens}
        minimum = sum(nouveaux.values())
        journal("update: curl floor")
        os.makedirs(chemin("curl"))
        liste_curl(serveur.adresse, list(nouveaux), chemin("curl"), chemin("curl.txt"))
        ref_curl = repeter(n, lambda: mesurer(commande_curl(chemin("curl.txt")), serveur=serveur),
                           lambda: vider(chemin("curl")))
        shutil.rmtree(chemin("curl"))
        journal("update: casync --seed")
        ref_casync = mesurer(["casync", "extract", f"--store={serveur.adresse}/casync/magasin",
                              f"--seed={chemin('casync-v1')}", f"{serveur.adresse}/casync/v2.caidx",
                              chemin("casync-v2")], serveur=serveur)
        shutil.rmtree(chemin("casync-v1"))
        with section("update"):
            journal("update: launcher")
            nous = lancer("update", ["installer"], serveur=serveur, sortie=chemin("mise-a-jour.txt"))
            verifier_copie(chemin("source2"), jeu)
            attendu = minimum + octets_meta2
            lignes.append(Ligne("update (~5% changed)", nous, "curl -Z --parallel-max 6, missing pieces only", ref_curl,
                                f"bytes = minimum {minimum} + records {octets_meta2} = {attendu}",
                                nous.octets == attendu,
                                f"{len(nouveaux)} new pieces; launcher fetched {nous.octets} B, "
                                f"{nous.octets - attendu:+d} B against the minimum plus records"))
            lignes.append(Ligne("update (~5% changed)", nous, "casync extract --seed old folder", ref_casync,
                                "bytes <= casync's", nous.octets <= ref_casync.octets))

        with section("repair"):
            journal("repair of an intact game")
            ref = repeter(n, lambda: mesurer(f"find '{jeu}' -type f -print0 | xargs -0 openssl dgst -sha256 >/dev/null"))
            nous = repeter(n, lambda: lancer("reparer", ["reparer"], serveur=serveur, sortie=chemin("reparer.txt")))
            lignes.append(Ligne("repair (intact)", nous, "openssl dgst -sha256 over every file", ref, "<= 1.2x openssl",
                                nous.mur <= 1.2 * ref.mur))

        with section("etat"):
            journal("etat")
            ref = repeter(n, lambda: mesurer(["du", "-sb", jeu]))
            nous = repeter(n, lambda: lancer("etat", ["etat"], serveur=serveur))
            lignes.append(Ligne("etat", nous, "du -sb", ref))
            # A closed loopback port: the manifest request is refused at once,
            # so what is left is the program's own start and the folder walk.
            hors_ligne = dict(env, LANCEUR_SERVEUR="http://127.0.0.1:9/")
            nous = repeter(n, lambda: mesurer([lanceur, "--essai", donnees, "etat"], env=hors_ligne))
            derniere_ligne_ok(nous, "etat")
            if '"hors_ligne":true' not in nous.sortie:
                raise RuntimeError(f"etat with the server unreachable is not offline:\n{nous.sortie[-3000:]}")
            lignes.append(Ligne("etat (server unreachable)", nous, "du -sb", ref,
                                f"< {ETAT_HORS_LIGNE_MUR * 1000:.0f} ms and < {taille_texte(ETAT_HORS_LIGNE_PIC)}",
                                nous.mur < ETAT_HORS_LIGNE_MUR and nous.pic < ETAT_HORS_LIGNE_PIC))

        with section("move"):
            journal("forced-copy move")
            ref = mesurer(f"cp -a '{jeu}' '{chemin('copie-cp')}' && "
                          f"find '{chemin('copie-cp')}' -type f -print0 | xargs -0 sha256sum >/dev/null")
            shutil.rmtree(chemin("copie-cp"))
            ailleurs = chemin("ailleurs")
            os.makedirs(ailleurs)
            nous = lancer("deplacer", ["deplacer", ailleurs, "--copie"], sortie=chemin("deplacer.txt"))
            if os.path.exists(jeu):
                raise RuntimeError("the old game folder is still there after the move")
            verifier_copie(chemin("source2"), os.path.join(ailleurs, "Cloudmere"))
            lignes.append(Ligne("move --copie", nous, "cp -a + sha256sum of the copy", ref, "<= 1.5x",
                                nous.mur <= 1.5 * ref.mur))

        with section("uninstall"):
            journal("uninstall")
            ref = mesurer(["rm", "-rf", chemin("casync-v2")])
            nous = lancer("desinstaller", ["desinstaller"])
            lignes.append(Ligne("uninstall", nous, "rm -rf of casync's copy of the same game", ref, "<= 1.5x rm -rf",
                                nous.mur <= 1.5 * ref.mur))

        limite = PIC_MAX
        for k, l in enumerate(lignes):
            # Once per operation: its second row repeats the same measure.
            if l.nous.pic > limite and (k == 0 or lignes[k - 1].nous is not l.nous):
                l.note = (l.note + "; " if l.note else "") + f"peak RSS {taille_texte(l.nous.pic)} above {taille_texte(limite)}"
        contexte = {
            "titre": f"{taille_texte(taille)} game ({args.taille})",
            "faits": [
                ("date", time.strftime("%Y-%m-%d %H:%M")),
                ("game", f"{len(manifeste1['fichiers'])} files, {taille} bytes, {len(anciens)} pieces, "
                         f"{taille_texte(z1)} compressed (zstd {args.niveau}"
                         f"{', pieces ' + args.morceaux if args.morceaux else ''})"),
                ("update", f"{len(manifeste2['fichiers'])} files, {len(nouveaux)} new pieces, minimum download "
                           f"{minimum} B + version record and manifest {octets_meta2} B"),
                ("machine", f"{os.cpu_count()} CPUs, {os.uname().release}; page cache warm (files just written)"),
                ("left out (subcommand missing in this build)", ", ".join(absentes) or "none"),
                (f"peak RSS at most {taille_texte(limite)} for every launcher operation",
                 "yes" if all(l.nous.pic <= limite for l in lignes) else "**no**"),
            ],
        }
        return ecrire_tableau(lignes, contexte, args.resultats)
    finally:
        serveur.arreter()
        if args.garder:
            journal(f"kept {racine}")
        else:
            shutil.rmtree(racine, ignore_errors=True)


def executer_fichiers(args):
    """The many-files game: memory against the manifest's size."""
    if not os.access("/usr/bin/time", os.X_OK):
        raise Manque("/usr/bin/time is missing: install the package time (bash outils/preparer.sh does)")
    if shutil.which("nginx") is None:
        raise Manque("nginx is missing: install the package nginx (bash outils/preparer.sh does)")
    construction = os.path.abspath(args.construction)
    lanceur = args.lanceur or trouver_programme(construction, "lanceur", ["src/main/lanceur"])
    publier = args.publier or trouver_programme(construction, "publier", ["outils/publier"])
    racine = tempfile.mkdtemp(prefix="banc-lanceur-", dir=args.travail)
    os.chmod(racine, 0o755)
    chemin = lambda *p: os.path.join(racine, *p)  # noqa: E731
    serveur = Nginx(chemin("nginx"), chemin("www"))
    lignes = []
    try:
        journal(f"generating a game of {args.fichiers} small files in {racine}")
        generer.creer_fichiers(chemin("source"), args.fichiers, args.graine)
        arbre = chemin("www", "jeu")
        mesurer([publier, chemin("source"), arbre, "--version", "1.0.0", "--date", "2026-01-01T00:00:00Z",
                 "--niveau", str(args.niveau)])
        manifeste, octets_meta, nom = lire_publication(arbre)
        taille_manifeste = os.path.getsize(os.path.join(arbre, nom))
        serveur.demarrer()
        env = dict(os.environ, LANCEUR_SERVEUR=f"{serveur.adresse}/jeu/")
        donnees = chemin("donnees")
        os.makedirs(donnees)
        jeu = os.path.join(donnees, "jeu")

        def lancer(quoi, arguments):
            m = mesurer([lanceur, "--essai", donnees, *arguments], env=env, serveur=serveur, accepter_echec=True)
            derniere_ligne_ok(m, quoi)
            return m

        def ligne(operation, m, cible=None):
            fois = m.pic / taille_manifeste
            note = f"peak {fois:.1f}x the manifest"
            if cible is None:
                return Ligne(operation, m, note=note)
            return Ligne(operation, m, cible=f"peak <= {cible}x the manifest ({taille_texte(cible * taille_manifeste)})",
                         respectee=m.pic <= cible * taille_manifeste, note=note)

        journal("etat before the install")
        lignes.append(ligne("etat (not installed)", lancer("etat", ["etat"])))
        journal("fresh install")
        lignes.append(ligne("fresh install", lancer("installer", ["installer"]), FOIS_MANIFESTE))
        verifier_copie(chemin("source"), jeu)
        journal("no-op update")
        lignes.append(ligne("no-op update", lancer("installer", ["installer"])))
        journal("etat installed")
        lignes.append(ligne("etat (installed, same version)", lancer("etat", ["etat"])))
        contexte = {
            "titre": f"{args.fichiers + 1} files",
            "faits": [
                ("date", time.strftime("%Y-%m-%d %H:%M")),
                ("game", f"{len(manifeste['fichiers'])} files, {len(pieces(manifeste))} pieces, "
                         f"manifest {taille_manifeste} B ({taille_texte(taille_manifeste)})"),
                ("launcher", lanceur),
                ("machine", f"{os.cpu_count()} CPUs, {os.uname().release}; page cache warm (files just written)"),
            ],
        }
        return ecrire_tableau(lignes, contexte, args.resultats)
    finally:
        serveur.arreter()
        if args.garder:
            journal(f"kept {racine}")
        else:
            shutil.rmtree(racine, ignore_errors=True)


def main():
    analyseur = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    analyseur.add_argument("--taille", default="2G", help="game size: 2G (default), 50M for a quick check")
    analyseur.add_argument("--fichiers", type=int,
                           help="instead: a game of this many small files, memory against the manifest's size")
    analyseur.add_argument("--construction", default=os.path.join(RACINE, "build"), help="the CMake build folder")
    analyseur.add_argument("--lanceur", help="the lanceur program (default: in the build folder)")
    analyseur.add_argument("--publier", help="the publier program (default: in the build folder)")
    analyseur.add_argument("--niveau", type=int, default=3, help="zstd level of the publication")
    analyseur.add_argument("--morceaux", help="piece sizes MIN,AVG,MAX of the publication (publisher's default)")
    analyseur.add_argument("--graine", default="1", help="seed of the generated game")
    analyseur.add_argument("--travail", help="where the temporary folder goes (default: the system's)")
    analyseur.add_argument("--resultats", help="table file (default: bench/resultats/<size>.md; '-' for none)")
    analyseur.add_argument("--repetitions", type=int, default=1,
                           help="runs of each repeatable operation, the fastest kept")
    analyseur.add_argument("--garder", action="store_true", help="keep the temporary folder")
    args = analyseur.parse_args()
    if args.resultats is None and args.fichiers:
        args.resultats = os.path.join(ICI, "resultats", f"{args.fichiers}-fichiers.md")
    elif args.resultats is None:
        args.resultats = os.path.join(ICI, "resultats", f"{args.taille.lower().rstrip('b')}b.md")
    elif args.resultats == "-":
        args.resultats = None
    try:
        executer_fichiers(args) if args.fichiers else executer(args)
    except Manque as e:
        print(f"banc: skipped: {e}")
        return IGNORE
    except RuntimeError as e:
        print(f"banc: failed: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
