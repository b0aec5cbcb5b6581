#include "main/services/empreinte.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace lanceur {

std::string hexa_sha256(const Sha256& empreinte) {
  static constexpr char chiffres[] = "0123456789abcdef";
  std::string texte(64, '0');
  for (std::size_t i = 0; i < empreinte.size(); ++i) {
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
#ifdef _WIN32
  std::unique_ptr<std::FILE, decltype(&std::fclose)> fichier(::_wfopen(chemin.c_str(), L"rb"), &std::fclose);
#else
  std::unique_ptr<std::FILE, decltype(&std::fclose)> fichier(std::fopen(chemin.c_str(), "rb"), &std::fclose);
#endif
  if (!fichier) return std::nullopt;
  CalculSha256 calcul;
  std::vector<char> tampon(TAILLE_BLOC);
  for (;;) {
    const std::size_t lus = std::fread(tampon.data(), 1, tampon.size(), fichier.get());
    if (lus == 0) {
      // fopen succeeds on a folder; its first read fails with EISDIR.
      if (std::ferror(fichier.get())) return std::nullopt;
      return hexa_sha256(calcul.terminer());
    }
    calcul.ajouter(std::string_view(tampon.data(), lus));
    if (apres_bloc) apres_bloc(lus);
  }
}

}  // namespace lanceur
