/*
 * Wraps the shell's window, responder and application values in the interfaces the commands use,
 * so that the command bodies need no shell type. An invocation enters through gerer_invocation,
 * which packs its parts into one AppelCommande for the dispatcher; the answer goes back through
 * the wrapped responder.
 */
#include "main/hote_fenetre.h"

#include "main/invocation.h"
#include "main/repartiteur.h"
#include "main/services/langue.h"

namespace lanceur {
namespace {

// The label can be read here but not through FenetreHote, which is why choisir_dossier casts back
// to this type.
class FenetreAdaptee final : public FenetreHote {
 public:
  explicit FenetreAdaptee(Fenetre fenetre) : fenetre_(std::move(fenetre)) {}
  bool minimiser() override { return fenetre_.minimiser(); }
  const std::string& label() const { return fenetre_.label(); }

 private:
  Fenetre fenetre_;
};

class RepondeurFenetre final : public RepondeurCommande {
 public:
  explicit RepondeurFenetre(Repondeur repondeur) : repondeur_(std::move(repondeur)) {}
  void reussir(std::string json) override { repondeur_.reussir(std::move(json)); }
  void echouer(std::string texte) override { repondeur_.echouer(std::move(texte)); }

 private:
  Repondeur repondeur_;
};

}  // namespace

bool HoteFenetre::emettre(std::string_view evenement, const std::string& charge) {
  application_.emettre(evenement, charge);
  return true;
}

std::shared_ptr<FenetreHote> HoteFenetre::fenetre(std::string_view etiquette) {
  auto fenetre = application_.fenetre(etiquette);
  if (!fenetre) return nullptr;
  // Each lookup makes a new adapter, so two calls with one label give two distinct objects.
  return std::make_shared<FenetreAdaptee>(std::move(*fenetre));
}

std::optional<std::filesystem::path> HoteFenetre::choisir_dossier(const DemandeChoixDossier& demande) {
  DemandeDossier dialogue;
  dialogue.titre = demande.titre;
  dialogue.depart = demande.depart;
  // The page's language, not the system's, on the picker's buttons too.
  dialogue.accepter = choisir(Paire{"_Choose", "_Choisir"});
  dialogue.annuler = choisir(Paire{"_Cancel", "_Annuler"});
  // A null owner, or a window that isn't this adapter, gives null here, and the dialog is then
  // asked for without an owner.
  const auto* proprietaire = dynamic_cast<const FenetreAdaptee*>(demande.proprietaire.get());
  if (proprietaire != nullptr) dialogue.proprietaire = proprietaire->label();
  return application_.choisir_dossier_bloquant(std::move(dialogue));
}

bool gerer_invocation(Invocation invocation) {
  // Each invocation gets a host object of its own; the busy flag and the game record are still
  // shared, because HoteFenetre reads them from the application's registered state.
  AppelCommande appel{std::move(invocation.commande), std::move(invocation.arguments),
                      std::make_unique<RepondeurFenetre>(invocation.repondeur),
                      std::make_shared<HoteFenetre>(invocation.application)};
  return repartir_commande(appel);
}

}  // namespace lanceur
