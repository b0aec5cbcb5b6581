#include "installation/reconstruction/relecture.h"

#include <algorithm>
#include <span>

namespace lanceur {

Relecture::Relecture(const std::filesystem::path& chemin)
    : fichier_(FichierLecture::ouvrir(chemin)),
      tampon_(std::make_unique_for_overwrite<std::byte[]>(TAILLE_BLOC)) {}

void Relecture::avancer(std::uint64_t n) {
  if (!fichier_) return;
  while (n > 0) {
    const auto lus = fichier_->lire(std::span(tampon_.get(), std::min<std::uint64_t>(n, TAILLE_BLOC)));
    if (!lus || *lus == 0) {
      fichier_ = std::unexpected(std::make_error_code(std::errc::io_error));
      return;
    }
    calcul_.ajouter(std::span<const std::byte>(tampon_.get(), *lus));
    n -= *lus;
  }
}

std::optional<std::string> Relecture::empreinte() {
  if (!fichier_) return std::nullopt;
  return hexa_sha256(calcul_.terminer());
}

}  // namespace lanceur
