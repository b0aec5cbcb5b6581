// The commands' host over the window shell's application handle, and the
// shell's command handler that hands every invocation to the dispatcher.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fenetre/application.h"
#include "main/hote/hote.h"

namespace lanceur {

class HoteFenetre final : public Hote {
 public:
  // `application` must have EnCours and JeuLance registered.
  explicit HoteFenetre(Application application) : application_(std::move(application)) {}

  std::atomic<bool>& en_cours() override { return application_.etat<EnCours>().drapeau; }
  JeuLance& jeu_lance() override { return application_.etat<JeuLance>(); }
  Resultat<std::filesystem::path> dossier_donnees_application() const override {
    return application_.chemins().dossier_donnees_application();
  }
  bool emettre(std::string_view evenement, const std::string& charge) override;
  std::shared_ptr<FenetreHote> fenetre(std::string_view etiquette) override;
  std::optional<std::filesystem::path> choisir_dossier(const DemandeChoixDossier& demande) override;
  bool demander_sortie(int code) override { return application_.demander_sortie(code); }
  void nettoyer_avant_sortie() override { application_.nettoyer_avant_sortie(); }

 private:
  Application application_;
};

// The handler given to the shell: true when the dispatcher took the
// invocation, false for an unknown name (the shell then rejects it).
bool gerer_invocation(Invocation invocation);

}  // namespace lanceur
