#include "main/progression_page.h"

namespace lanceur {

SuiviProgression::Rappel emettre_progression(Hote& application) {
  return [&application](Progression rapport) {
    try {
      application.emettre(EVENEMENT_PROGRESSION, serialiser_progression(rapport));
    } catch (...) {
      // A report the page doesn't see changes nothing for the operation.
    }
  };
}

}  // namespace lanceur
