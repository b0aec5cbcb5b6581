#include "systeme/liberation_differee.h"

#include <windows.h>

#include "systeme/entrees.h"

namespace lanceur {

// Windows gives a deleted file's space back when its last handle closes,
// without waiting for the device: each deletion is done at once, and no
// thread ever starts.
struct LiberationDifferee::Etat {};

LiberationDifferee::LiberationDifferee() : etat_(std::make_unique<Etat>()) {}

LiberationDifferee::~LiberationDifferee() = default;

std::error_code LiberationDifferee::supprimer(const std::filesystem::path& chemin) {
  const auto genre = genre_entree(chemin);
  if (!genre) return genre.error();
  // A folder is refused as DeleteFileW refuses it.
  if (est_un_dossier(*genre)) return {ERROR_ACCESS_DENIED, std::system_category()};
  return supprimer_entree(chemin);
}

}  // namespace lanceur
