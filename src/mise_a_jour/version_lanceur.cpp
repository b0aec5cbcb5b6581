#include "mise_a_jour/version_lanceur.h"

#include <algorithm>

#include "main/services/empreinte.h"
#include "main/services/json.h"
#include "main/services/lecture_json.h"
#include "main/services/texte_ascii.h"

namespace lanceur {

namespace {

// Length in bytes of the Unicode white space character that starts `texte`
// (UTF-8), or 0.
std::size_t blanc_au_debut(std::string_view t) {
  if (t.empty()) return 0;
  // Reading past the end gives 0, which matches none of the bytes tested below, so a character cut
  // short is not taken for white space.
  const auto o = [&](std::size_t i) { return i < t.size() ? static_cast<unsigned char>(t[i]) : 0u; };
  const unsigned c = o(0);
  if ((c >= 0x09 && c <= 0x0d) || c == 0x20) return 1;
  if (c == 0xc2 && (o(1) == 0x85 || o(1) == 0xa0)) return 2;
  if (c == 0xe1 && o(1) == 0x9a && o(2) == 0x80) return 3;  // U+1680
  if (c == 0xe2 && o(1) == 0x80 &&
      ((o(2) >= 0x80 && o(2) <= 0x8a) || o(2) == 0xa8 || o(2) == 0xa9 || o(2) == 0xaf))
    return 3;                                               // U+2000-200A, 2028, 2029, 202F
  if (c == 0xe2 && o(1) == 0x81 && o(2) == 0x9f) return 3;  // U+205F
  if (c == 0xe3 && o(1) == 0x80 && o(2) == 0x80) return 3;  // U+3000
  return 0;
}

// Tries the last one, two and three bytes, and accepts a length only when one white space
// character fills that whole tail. For a text ending in c2 a0, n = 1 sees a0 alone and finds
// nothing, then n = 2 matches.
std::size_t blanc_a_la_fin(std::string_view t) {
  for (std::size_t n = 1; n <= 3 && n <= t.size(); ++n)
    if (blanc_au_debut(t.substr(t.size() - n)) == n) return n;
  return 0;
}

std::string_view rogner(std::string_view t) {
  while (const std::size_t n = blanc_au_debut(t)) t.remove_prefix(n);
  while (const std::size_t n = blanc_a_la_fin(t)) t.remove_suffix(n);
  return t;
}

std::uint64_t nombre_de_piece(std::string_view piece) {
  if (piece.empty()) return 0;
  std::uint64_t valeur = 0;
  for (const char c : piece) {
    if (c < '0' || c > '9') return 0;
    const auto chiffre = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, because unsigned overflow would wrap unnoticed. After
    // 1844674407370955161, a digit 5 still fits and gives UINT64_MAX, while for a digit 6 the
    // limit drops to 1844674407370955160 and the piece counts 0.
    if (valeur > (UINT64_MAX - chiffre) / 10) return 0;
    valeur = valeur * 10 + chiffre;
  }
  return valeur;
}

}  // namespace

std::optional<VersionLanceur> version_lanceur_depuis_json(std::string_view texte) {
  // Built once, on the first call, and shared by later ones.
  static const auto description = DescriptionJson<VersionLanceur>()
                                      .texte("version", &VersionLanceur::version)
                                      .texte("fichier", &VersionLanceur::fichier)
                                      .texte("sha256", &VersionLanceur::sha256)
                                      .entier("taille", &VersionLanceur::taille);
  return lire_json(texte, description);
}

std::vector<std::uint64_t> decouper_version(std::string_view version) {
  std::string_view t = rogner(version);
  while (!t.empty() && t.front() == 'v') t.remove_prefix(1);
  // The suffix goes before the split, so its own dots add no numbers: "v1.4.0-beta.2" gives 1, 4,
  // 0. Without a suffix the search gives npos and substr keeps the whole text.
  t = t.substr(0, t.find_first_of("-+"));
  std::vector<std::uint64_t> nombres;
  for (;;) {
    const std::size_t point = t.find('.');
    // The piece is stored before the test for a last dot, so even an empty text yields one 0, and
    // "1..2" yields 1, 0, 2.
    nombres.push_back(nombre_de_piece(t.substr(0, point)));
    if (point == std::string_view::npos) break;
    t.remove_prefix(point + 1);
  }
  return nombres;
}

bool version_plus_recente(std::string_view a, std::string_view b) {
  const auto na = decouper_version(a);
  const auto nb = decouper_version(b);
  // The first differing position decides: "1.10" is newer than "1.9" because 10 > 9. "1.2" and
  // "1.2.0" compare equal, so neither is newer.
  for (std::size_t i = 0; i < std::max(na.size(), nb.size()); ++i) {
    const std::uint64_t x = i < na.size() ? na[i] : 0;
    const std::uint64_t y = i < nb.size() ? nb[i] : 0;
    if (x != y) return x > y;
  }
  return false;
}

bool a_caractere_interdit(std::string_view nom) {
  return std::any_of(nom.begin(), nom.end(), [](char c) {
    const bool permis = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '_' || c == '.';
    return !permis;
  });
}

std::optional<MiseAJourLanceur> valider_version_lanceur(const VersionLanceur& publie,
                                                        std::string_view actuelle) {
  // Full Unicode lower-casing maps no non-ASCII character onto "0-9a-f" or
  // onto ".exe", so ASCII lower-casing gives the same verdicts.
  std::string sha256 = minuscules_ascii(publie.sha256);
  const std::string& fichier = publie.fichier;
  if (fichier.empty() || fichier.size() > LONGUEUR_MAX_FICHIER_LANCEUR) return std::nullopt;
  if (!minuscules_ascii(fichier).ends_with(".exe")) return std::nullopt;
  if (fichier.find("..") != std::string::npos) return std::nullopt;
  if (a_caractere_interdit(fichier)) return std::nullopt;
  if (!est_empreinte_texte(sha256)) return std::nullopt;
  if (publie.taille < 1 || publie.taille > TAILLE_MAX_LANCEUR) return std::nullopt;
  if (!version_plus_recente(publie.version, actuelle)) return std::nullopt;
  return MiseAJourLanceur{publie.version, publie.taille, std::string(actuelle), fichier, std::move(sha256)};
}

std::string ecrire_mise_a_jour_lanceur(const MiseAJourLanceur& maj) {
  return ObjetJson()
      .texte("version", maj.version)
      .nombre("taille", maj.taille)
      .texte("actuelle", maj.actuelle)
      .fermer();
}

}  // namespace lanceur
