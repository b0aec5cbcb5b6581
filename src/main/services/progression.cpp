/*
 * Throttles progress reports against the time of the last one sent, and writes a report as JSON.
 */
#include "main/services/progression.h"

#include "main/services/json.h"

namespace lanceur {

// Dated one second back, beyond the 100 ms interval, so that the first unforced report passes.
SuiviProgression::SuiviProgression(Rappel rappel)
    : rappel_(std::move(rappel)),
      dernier_envoi_(std::chrono::steady_clock::now() - std::chrono::seconds(1)) {}

void signaler_progression(SuiviProgression& suivi, std::string_view etape, std::uint64_t fait,
                          std::uint64_t total, bool force) {
  // Held during the callback too, which therefore must not report to the same `suivi`.
  std::lock_guard verrou(suivi.verrou_);
  if (!force) {
    const auto ecoule = std::chrono::steady_clock::now() - suivi.dernier_envoi_;
    if (ecoule < INTERVALLE_PROGRESSION) return;
  }
  // A forced report also restarts the interval.
  suivi.dernier_envoi_ = std::chrono::steady_clock::now();
  suivi.rappel_(Progression{std::string(etape), fait, total});
}

std::string serialiser_progression(const Progression& p) {
  std::string texte = "{\"etape\":";
  ecrire_chaine_json(texte, p.etape);
  texte += ",\"fait\":" + std::to_string(p.fait) + ",\"total\":" + std::to_string(p.total) + "}";
  return texte;
}

}  // namespace lanceur
