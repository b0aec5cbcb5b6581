"""icone_windows.py OUT.ico IMAGE.png...: one Windows icon file holding the
given square 32-bit PNG images as they are (the resource compiler turns it
into an icon group)."""
import struct
import sys


def taille_png(octets):
    if octets[:8] != b"\x89PNG\r\n\x1a\n" or octets[12:16] != b"IHDR":
        raise SystemExit("not a PNG image")
    largeur, hauteur = struct.unpack(">II", octets[16:24])
    if largeur != hauteur or largeur > 256:
        raise SystemExit(f"not a square image of at most 256 pixels: {largeur}x{hauteur}")
    return largeur


def main(sortie, images):
    contenus = [open(chemin, "rb").read() for chemin in images]
    entete = struct.pack("<HHH", 0, 1, len(contenus))
    position = len(entete) + 16 * len(contenus)
    repertoire = b""
    for octets in contenus:
        cote = taille_png(octets) % 256  # 0 stands for 256
        repertoire += struct.pack("<BBBBHHII", cote, cote, 0, 0, 1, 32, len(octets), position)
        position += len(octets)
    with open(sortie, "wb") as f:
        f.write(entete + repertoire + b"".join(contenus))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
