#include "lancement/lancement.h"

#include <mutex>

#include "dossiers/contexte.h"
#include "installation/chemin_jeu.h"
#include "installation/lecture_manifeste.h"
#include "main/services/chemin_texte.h"
#include "main/services/erreurs.h"
#include "main/services/langue.h"
#include "systeme/entrees.h"
#include "systeme/environnement.h"
#include "systeme/processus.h"

namespace lanceur {

namespace {

constexpr Paire MSG_JEU_NON_INSTALLE{"the game isn't installed", "le jeu n'est pas installé"};
constexpr Paire MSG_JEU_NE_DEMARRE_PAS{"the game doesn't start ({})", "le jeu ne démarre pas ({})"};

}  // namespace

std::filesystem::path dossier_systeme() {
  const std::optional<std::string> racine = variable_environnement("SystemRoot");
  const std::filesystem::path windows = racine ? chemin_depuis_texte(*racine) : "C:\\Windows";
  return windows / "System32";
}

std::filesystem::path installeur_runtime(const std::filesystem::path& dossier_jeu) {
  return dossier_jeu / "Engine" / "Extras" / "Redist" / "en-us" / "vc_redist.x64.exe";
}

void installer_bibliotheques_runtime(const std::filesystem::path& dossier_jeu) {
  const std::filesystem::path systeme = dossier_systeme();
  bool manquante = false;
  for (const std::string_view nom : BIBLIOTHEQUES_RUNTIME) {
    if (!existe(systeme / nom)) {
      manquante = true;
      break;
    }
  }
  if (!manquante) return;

  const std::filesystem::path installeur = installeur_runtime(dossier_jeu);
  if (!est_genre(installeur, GenreEntree::Fichier, true)) return;
  auto processus = Processus::demarrer(installeur, {"/install", "/quiet", "/norestart"});
  if (processus) processus->attendre();
}

Resultat<void> lancer_jeu(Hote& application) {
  const auto contexte = charger_contexte_application(application.dossier_donnees_application());
  if (!contexte) return echec(contexte.error());
  const auto manifeste = lire_manifeste_local(contexte->manifeste_local);
  if (!manifeste) return echec(choisir(MSG_JEU_NON_INSTALLE));

  installer_bibliotheques_runtime(contexte->dossier_jeu);

  const auto programme = joindre_chemin(contexte->dossier_jeu, manifeste->executable);
  if (!programme) return echec(programme.error());
  auto processus = Processus::demarrer(*programme, {}, contexte->dossier_jeu);
  if (!processus) return echec(choisir(MSG_JEU_NE_DEMARRE_PAS, texte_erreur(processus.error())));

  {
    JeuLance& jeu = application.jeu_lance();
    const std::lock_guard verrou(jeu.verrou);
    jeu.processus = std::move(*processus);
  }
  if (const auto fenetre = fenetre_principale(application)) fenetre->minimiser();
  return {};
}

}  // namespace lanceur
