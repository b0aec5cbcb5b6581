#include "main/services/progression.h"

#include "main/services/json.h"

namespace lanceur {

SuiviProgression::SuiviProgression(Rappel rappel)
    : SuiviProgression(std::move(rappel), [] { return std::chrono::steady_clock::now(); }) {}

// The first report passes whenever it comes.
SuiviProgression::SuiviProgression(Rappel rappel, Horloge horloge)
    : rappel_(std::move(rappel)),
      horloge_(std::move(horloge)),
      dernier_envoi_(horloge_() - INTERVALLE_PROGRESSION) {}

void signaler_progression(SuiviProgression& suivi, std::string_view etape, std::uint64_t fait,
                          std::uint64_t total, bool force) {
  std::lock_guard verrou(suivi.verrou_);
  const auto maintenant = suivi.horloge_();
  if (!force && maintenant - suivi.dernier_envoi_ < INTERVALLE_PROGRESSION) return;
  suivi.dernier_envoi_ = maintenant;
  suivi.rappel_(Progression{std::string(etape), fait, total});
}

std::string serialiser_progression(const Progression& p) {
  return ObjetJson().texte("etape", p.etape).nombre("fait", p.fait).nombre("total", p.total).fermer();
}

}  // namespace lanceur
