/*
 * Turns bytes, text or a file's content into the hexadecimal form of their SHA-256. Each
 * calculation feeds one CalculSha256, ends it once with terminer and passes the 32 raw bytes to
 * hexa_sha256. The file version feeds it block by block, so a large file needs no more memory than
 * one buffer.
 */
#include "main/services/empreinte.h"

#include <algorithm>
#include <memory>

#include "systeme/flux_fichier.h"

namespace lanceur {

std::string hexa_sha256(const Sha256& empreinte) {
  static constexpr char chiffres[] = "0123456789abcdef";
  std::string texte(64, '0');
  for (std::size_t i = 0; i < empreinte.size(); ++i) {
    // High half first: the byte 0xa7 at index 3 gives 'a' at position 6 and '7' at position 7.
    texte[2 * i] = chiffres[empreinte[i] >> 4];
    texte[2 * i + 1] = chiffres[empreinte[i] & 0x0f];
  }
  return texte;
}

bool est_empreinte_texte(std::string_view texte) {
  return texte.size() == 64 &&
         std::ranges::all_of(texte, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string calculer_empreinte(std::span<const std::byte> octets) {
  CalculSha256 calcul;
  calcul.ajouter(octets);
  return hexa_sha256(calcul.terminer());
}

std::string calculer_empreinte(std::string_view octets) {
  CalculSha256 calcul;
  calcul.ajouter(octets);
  return hexa_sha256(calcul.terminer());
}

std::optional<std::string> calculer_empreinte_fichier(const std::filesystem::path& chemin,
                                                      const std::function<void(std::uint64_t)>& apres_bloc) {
  // Only a regular file is opened: a pipe in its place can't block the hash.
  auto fichier = FichierLecture::ouvrir(chemin);
  if (!fichier) return std::nullopt;
  CalculSha256 calcul;
  // Left uninitialised: every byte hashed is read into it first.
  const auto tampon = std::make_unique_for_overwrite<std::byte[]>(TAILLE_BLOC);
  for (;;) {
    const auto lus = fichier->lire(std::span(tampon.get(), TAILLE_BLOC));
    if (!lus) return std::nullopt;
    // A read of zero bytes ends the loop, so an empty file gives the digest of no bytes, not
    // nullopt.
    if (*lus == 0) return hexa_sha256(calcul.terminer());
    calcul.ajouter(std::span<const std::byte>(tampon.get(), *lus));
    if (apres_bloc) apres_bloc(*lus);
  }
}

}  // namespace lanceur
