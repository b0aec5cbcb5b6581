#include "main/services/empreinte.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace lanceur {

struct CalculSha256::Etat {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  ~Etat() { EVP_MD_CTX_free(ctx); }
};

CalculSha256::CalculSha256() : etat_(std::make_unique<Etat>()) {
  if (etat_->ctx == nullptr || EVP_DigestInit_ex(etat_->ctx, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 unavailable");
}
CalculSha256::~CalculSha256() = default;
CalculSha256::CalculSha256(CalculSha256&&) noexcept = default;
CalculSha256& CalculSha256::operator=(CalculSha256&&) noexcept = default;

void CalculSha256::ajouter(std::span<const std::byte> octets) {
  if (!octets.empty()) EVP_DigestUpdate(etat_->ctx, octets.data(), octets.size());
}
void CalculSha256::ajouter(std::string_view octets) {
  if (!octets.empty()) EVP_DigestUpdate(etat_->ctx, octets.data(), octets.size());
}

Sha256 CalculSha256::terminer() {
  Sha256 resultat{};
  unsigned int longueur = 0;
  EVP_DigestFinal_ex(etat_->ctx, resultat.data(), &longueur);
  return resultat;
}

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
  std::unique_ptr<std::FILE, decltype(&std::fclose)> fichier(std::fopen(chemin.c_str(), "rb"), &std::fclose);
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
