#!/usr/bin/env python3
"""Deterministic synthetic game folder for the benchmark.

  generer.py creer DOSSIER [--taille 2G] [--graine 1]
      Writes a game of about TAILLE bytes into DOSSIER (which must not exist):
      many small files (4 KB to 1 MB) in sub-folders, some medium ones (10 to
      100 MB at 2 GB, scaled down with the size) and a few large ones (several
      hundred MB at 2 GB), plus bin/Cloudmere.exe. Content comes in 64 KiB
      blocks, half of them random and half low-entropy text, so zstd at level 3
      shrinks the whole to a bit more than half.

  generer.py fichiers DOSSIER [--nombre 200000] [--graine 1]
      Writes a game of NOMBRE small files (1 to 400 bytes each, every one
      different, a thousand to a folder) plus bin/Cloudmere.exe: a manifest of
      some 200 bytes per file, for the memory that a long file list costs.

  generer.py modifier DOSSIER [--graine 1]
      Turns a folder made by `creer` into its next version, in place, changing
      about 5% of the content: some files rewritten, 1 MiB inserted in the
      middle of the first large file, one file dropped, one added.

The same arguments always give the same bytes (the seeds are derived from the
file paths), so two runs publish identical pieces.
"""

import argparse
import math
import os
import random
import sys

BLOC = 64 * 1024
Mo = 1024 * 1024
# 232 of 256 byte values map to a space: about 0.6 bit of entropy per byte,
# which zstd -3 packs to under a fifth of its size.
TABLE_TEXTE = bytes([32] * 232) + b"etaoinshrdlucmfwypvbgkqj"
assert len(TABLE_TEXTE) == 256


def lire_taille(texte):
    unites = {"": 1, "K": 1000, "M": 1000**2, "G": 1000**3}
    t = texte.strip().upper().rstrip("B")
    suffixe = t[-1] if t and t[-1] in unites else ""
    return int(float(t[: len(t) - len(suffixe)]) * unites[suffixe])


def ecrire_contenu(sortie, taille, graine):
    """Writes `taille` bytes drawn from the seed `graine` to the open file."""
    rng = random.Random(graine)
    reste = taille
    while reste > 0:
        n = min(BLOC, reste)
        octets = rng.randbytes(n)
        if rng.random() < 0.5:
            octets = octets.translate(TABLE_TEXTE)
        sortie.write(octets)
        reste -= n


def ecrire_fichier(racine, chemin, taille, graine):
    cible = os.path.join(racine, chemin)
    os.makedirs(os.path.dirname(cible), exist_ok=True)
    with open(cible, "wb") as f:
        ecrire_contenu(f, taille, graine)


def plan_jeu(taille, graine):
    """The list of (path, size) of a game of about `taille` bytes."""
    rng = random.Random(f"{graine}:plan")
    echelle = taille / (2 * 1000**3)
    fichiers = [("bin/Cloudmere.exe", max(256 * 1024, int(20 * Mo * echelle)))]

    nb_gros = 3 if taille >= 1000**3 else 2
    part_gros = 0.45 * taille
    for i in range(nb_gros):
        fichiers.append((f"donnees/archives/paquet-{i:02}.pak", int(part_gros / nb_gros * rng.uniform(0.8, 1.2))))

    part_moyens = 0.30 * taille
    bas, haut = max(256 * 1024, int(10 * Mo * echelle)), max(1 * Mo, int(100 * Mo * echelle))
    total, i = 0, 0
    while total < part_moyens:
        t = int(rng.uniform(bas, haut))
        dossier = ("textures", "sons", "modeles")[i % 3]
        fichiers.append((f"donnees/{dossier}/ressource-{i:03}.dat", t))
        total += t
        i += 1

    part_petits = taille - sum(t for _, t in fichiers)
    total, i = 0, 0
    while total < part_petits:
        # Log-uniform between 4 KB and 1 MB: mostly small files, some larger.
        t = int(math.exp(rng.uniform(math.log(4096), math.log(Mo))))
        t = min(t, part_petits - total) if part_petits - total > 4096 else t
        zone = i // 40
        genre = ("niveaux", "interface", "scripts", "langues")[zone % 4]
        fichiers.append((f"{genre}/zone-{zone:03}/sous-{i % 5}/element-{i:05}.bin", t))
        total += t
        i += 1
    return fichiers


def creer(dossier, taille, graine):
    if os.path.exists(dossier):
        sys.exit(f"generer.py: {dossier} already exists")
    fichiers = plan_jeu(taille, graine)
    for chemin, t in fichiers:
        ecrire_fichier(dossier, chemin, t, f"{graine}:{chemin}:1")
    print(f"{len(fichiers)} files, {sum(t for _, t in fichiers)} bytes")


def creer_fichiers(dossier, nombre, graine):
    if os.path.exists(dossier):
        sys.exit(f"generer.py: {dossier} already exists")
    rng = random.Random(f"{graine}:fichiers")
    ecrire_fichier(dossier, "bin/Cloudmere.exe", 64 * 1024, f"{graine}:bin/Cloudmere.exe:1")
    total = 64 * 1024
    for i in range(nombre):
        chemin = os.path.join(dossier, f"fichiers/{i // 1000:03}/f{i:06}.dat")
        if i % 1000 == 0:
            os.makedirs(os.path.dirname(chemin), exist_ok=True)
        # The index first: no two files share a piece.
        octets = (f"{i}:".encode() + rng.randbytes(rng.randint(1, 400)))[:400]
        with open(chemin, "wb") as f:
            f.write(octets)
        total += len(octets)
    print(f"{nombre + 1} files, {total} bytes")


def lister(dossier):
    resultat = []
    for base, _, noms in os.walk(dossier):
        for nom in noms:
            complet = os.path.join(base, nom)
            resultat.append((os.path.relpath(complet, dossier).replace(os.sep, "/"), os.path.getsize(complet)))
    return sorted(resultat)


def modifier(dossier, graine):
    fichiers = lister(dossier)
    total = sum(t for _, t in fichiers)
    rng = random.Random(f"{graine}:modifier")
    gros = [f for f in fichiers if f[0].startswith("donnees/archives/")]
    petits = [f for f in fichiers if f[0].startswith(("niveaux/", "interface/", "scripts/", "langues/"))]
    autres = [f for f in fichiers if f not in gros and f[0] != "bin/Cloudmere.exe"]
    change = 0

    # One small file dropped.
    retire = rng.choice(petits)
    os.remove(os.path.join(dossier, retire[0]))
    change += retire[1]

    # The program and a random choice of other files rewritten (same size).
    candidats = [f for f in autres if f != retire]
    rng.shuffle(candidats)
    reecrits = [("bin/Cloudmere.exe", dict(fichiers)["bin/Cloudmere.exe"])]
    for f in candidats:
        if change + sum(t for _, t in reecrits) >= 0.035 * total:
            break
        reecrits.append(f)
    for chemin, t in reecrits:
        ecrire_fichier(dossier, chemin, t, f"{graine}:{chemin}:2")
        change += t

    # 1 MiB inserted in the middle of the first large file, streamed through
    # a temporary file so memory stays small.
    chemin, t = gros[0]
    source = os.path.join(dossier, chemin)
    temporaire = source + ".tmp"
    with open(source, "rb") as entree, open(temporaire, "wb") as sortie:
        milieu = t // 2
        copie = 0
        while copie < milieu:
            bloc = entree.read(min(8 * Mo, milieu - copie))
            sortie.write(bloc)
            copie += len(bloc)
        ecrire_contenu(sortie, Mo, f"{graine}:{chemin}:insertion")
        while bloc := entree.read(8 * Mo):
            sortie.write(bloc)
    os.replace(temporaire, source)
    change += Mo

    # One new file of about 1% of the game.
    nouveau = "donnees/textures/ressource-nouvelle.dat"
    ecrire_fichier(dossier, nouveau, max(64 * 1024, total // 100), f"{graine}:{nouveau}:2")
    change += max(64 * 1024, total // 100)

    print(f"dropped {retire[0]}, rewrote {len(reecrits)} files, inserted 1 MiB into {chemin}, "
          f"added {nouveau}: {change} bytes changed of {total} ({100 * change / total:.1f}%)")


def main():
    analyseur = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    analyseur.add_argument("action", choices=["creer", "fichiers", "modifier"])
    analyseur.add_argument("dossier")
    analyseur.add_argument("--taille", default="2G", help="size of the game for creer (2G, 50M, ...)")
    analyseur.add_argument("--nombre", type=int, default=200_000, help="number of small files for fichiers")
    analyseur.add_argument("--graine", default="1", help="seed text")
    args = analyseur.parse_args()
    if args.action == "creer":
        creer(args.dossier, lire_taille(args.taille), args.graine)
    elif args.action == "fichiers":
        creer_fichiers(args.dossier, args.nombre, args.graine)
    else:
        modifier(args.dossier, args.graine)


if __name__ == "__main__":
    main()
