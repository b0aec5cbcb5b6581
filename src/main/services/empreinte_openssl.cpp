// CalculSha256 on OpenSSL's digests (Windows uses the system's own, in
// src/systeme/win32).
#include <openssl/evp.h>

#include <stdexcept>

#include "main/services/empreinte.h"

namespace lanceur {

struct CalculSha256::Etat {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  // EVP_MD_CTX_free accepts null, so this also holds when the context could not be allocated.
  ~Etat() { EVP_MD_CTX_free(ctx); }
};

CalculSha256::CalculSha256() : etat_(std::make_unique<Etat>()) {
  if (etat_->ctx == nullptr || EVP_DigestInit_ex(etat_->ctx, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 unavailable");
}
// Defined here, where Etat is complete: unique_ptr can't delete an incomplete type.
CalculSha256::~CalculSha256() = default;
// The source is left with a null etat_: afterwards it may only be destroyed or assigned to, not
// fed or finished.
CalculSha256::CalculSha256(CalculSha256&&) noexcept = default;
CalculSha256& CalculSha256::operator=(CalculSha256&&) noexcept = default;

void CalculSha256::ajouter(std::span<const std::byte> octets) {
  // An empty span may hold a null pointer, and skipping it leaves the digest unchanged.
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

}  // namespace lanceur
