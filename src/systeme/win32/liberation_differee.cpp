#include "systeme/liberation_differee.h"

#include <windows.h>

#include "systeme/entrees.h"

namespace lanceur {

// NTFS gives freed clusters back to the device after the deletion returns:
// the space goes with the name, and no thread is needed.
LiberationDifferee::~LiberationDifferee() = default;

void LiberationDifferee::garder(int) {}

void LiberationDifferee::fermer_en_boucle() {}

std::error_code LiberationDifferee::supprimer(const std::filesystem::path& chemin) {
  // Never a folder: DeleteFileW's own answer for one.
  const auto genre = genre_entree(chemin);
  if (genre && (*genre == GenreEntree::Dossier || *genre == GenreEntree::AutreVolume))
    return {ERROR_ACCESS_DENIED, std::system_category()};
  return supprimer_entree(chemin);
}

}  // namespace lanceur
