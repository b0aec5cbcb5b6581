// SHA-256 digests written as 64 lower-case hexadecimal characters, the form in
// which every hash of the game server is compared.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace lanceur {

// Read block of file hashing.
inline constexpr std::size_t TAILLE_BLOC = 1'048'576;

using Sha256 = std::array<std::uint8_t, 32>;

std::string hexa_sha256(const Sha256& empreinte);

// Whether `texte` is a digest in that form: 64 characters of 0-9 and a-f.
bool est_empreinte_texte(std::string_view texte);

std::string calculer_empreinte(std::span<const std::byte> octets);
std::string calculer_empreinte(std::string_view octets);

// Reads the file in blocks of TAILLE_BLOC; `apres_bloc` receives the byte count
// of each non-empty block once it has been fed to the digest. Nothing when the
// file can't be opened or a read fails (a folder included).
std::optional<std::string> calculer_empreinte_fichier(const std::filesystem::path& chemin,
                                                      const std::function<void(std::uint64_t)>& apres_bloc);

// A digest fed in pieces, for callers that hash while they write.
class CalculSha256 {
 public:
  CalculSha256();
  ~CalculSha256();
  CalculSha256(CalculSha256&&) noexcept;
  CalculSha256& operator=(CalculSha256&&) noexcept;

  void ajouter(std::span<const std::byte> octets);
  void ajouter(std::string_view octets);
  // Finishes the digest; the object may not be fed again afterwards.
  Sha256 terminer();

 private:
  struct Etat;
  std::unique_ptr<Etat> etat_;
};

}  // namespace lanceur
