// CalculSha256 on the system's own digests (BCrypt).
#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <stdexcept>

#include "main/services/empreinte.h"

namespace lanceur {

namespace {

// The provider that Windows keeps open for every process (Windows 10 on);
// mingw's headers lack its name.
const BCRYPT_ALG_HANDLE SHA256_PSEUDO = reinterpret_cast<BCRYPT_ALG_HANDLE>(static_cast<ULONG_PTR>(0x41));

bool reussi(NTSTATUS statut) { return statut >= 0; }

}  // namespace

struct CalculSha256::Etat {
  BCRYPT_ALG_HANDLE algorithme = nullptr;  // opened here only without the pseudo-handle
  BCRYPT_HASH_HANDLE calcul = nullptr;
  ~Etat() {
    if (calcul != nullptr) ::BCryptDestroyHash(calcul);
    if (algorithme != nullptr) ::BCryptCloseAlgorithmProvider(algorithme, 0);
  }
};

CalculSha256::CalculSha256() : etat_(std::make_unique<Etat>()) {
  if (reussi(::BCryptCreateHash(SHA256_PSEUDO, &etat_->calcul, nullptr, 0, nullptr, 0, 0))) return;
  etat_->calcul = nullptr;
  if (!reussi(::BCryptOpenAlgorithmProvider(&etat_->algorithme, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ||
      !reussi(::BCryptCreateHash(etat_->algorithme, &etat_->calcul, nullptr, 0, nullptr, 0, 0)))
    throw std::runtime_error("SHA-256 unavailable");
}
CalculSha256::~CalculSha256() = default;
CalculSha256::CalculSha256(CalculSha256&&) noexcept = default;
CalculSha256& CalculSha256::operator=(CalculSha256&&) noexcept = default;

void CalculSha256::ajouter(std::span<const std::byte> octets) {
  // BCryptHashData takes at most 4 GiB at a time.
  while (!octets.empty()) {
    const std::size_t morceau = std::min<std::size_t>(octets.size(), 0x40000000);
    ::BCryptHashData(etat_->calcul, reinterpret_cast<PUCHAR>(const_cast<std::byte*>(octets.data())),
                     static_cast<ULONG>(morceau), 0);
    octets = octets.subspan(morceau);
  }
}
void CalculSha256::ajouter(std::string_view octets) { ajouter(std::as_bytes(std::span(octets))); }

Sha256 CalculSha256::terminer() {
  Sha256 resultat{};
  ::BCryptFinishHash(etat_->calcul, resultat.data(), static_cast<ULONG>(resultat.size()), 0);
  return resultat;
}

}  // namespace lanceur
