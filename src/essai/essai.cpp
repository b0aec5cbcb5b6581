#include "essai/essai.h"

#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <system_error>

#include "dossiers/contexte.h"
#include "essai/sortie.h"
#include "essai/sous_commandes.h"
#include "installation/adresse_serveur.h"
#include "main/services/chemin_texte.h"
#include "main/services/message_exception.h"
#include "systeme/chemins.h"
#include "systeme/environnement.h"

namespace lanceur {
namespace {

// The base from LANCEUR_SERVEUR with its final "/", or none when the
// variable is unset or not valid text.
std::optional<std::string> base_depuis_environnement() {
  std::optional<std::string> base = variable_environnement("LANCEUR_SERVEUR");
  if (!base) return std::nullopt;
  if (!base->ends_with('/')) *base += '/';
  return base;
}

// Resolved against the current folder and normalised by the system's rules;
// the argument as given when that fails, and an empty one stays empty.
std::filesystem::path rendre_absolu(const std::string& argument) {
  const std::filesystem::path chemin = chemin_depuis_texte(argument);
  if (argument.empty()) return chemin;
  return chemin_absolu(chemin).value_or(chemin);
}

// What escapes a subcommand ends the run with a sentence and exit code 1,
// as a command of the window does, never with an abort.
std::string texte_fin_anormale(const std::string& nom, const char* message) {
  if (message == nullptr) return fmt::format("la sous-commande « {} » s'est arrêtée anormalement", nom);
  return fmt::format("la sous-commande « {} » s'est arrêtée anormalement ({})", nom, message);
}

Resultat<std::string> lancer_sous_commande(const std::string& nom, const EntreeSousCommande& entree) {
  const SousCommande* rang = trouver_sous_commande(nom);
  if (rang == nullptr) return echec(std::string(USAGE_ESSAI));
  if (rang->parametre == ParametreSousCommande::requis && !entree.parametre)
    return echec(std::string(USAGE_ESSAI));
  try {
    return rang->action(entree);
  } catch (const std::exception& erreur) {
    return echec(texte_fin_anormale(nom, message_exception(erreur)));
  } catch (...) {
    return echec(texte_fin_anormale(nom, nullptr));
  }
}

}  // namespace

void imprimer_progression(Progression p) {
  imprimer_ligne(fmt::format("PROGRESSION {} {} / {}", p.etape, p.fait, p.total));
}

int executer_essai(const std::vector<std::string>& arguments) {
  if (arguments.size() < 2) {
    imprimer_ligne(USAGE_ESSAI);
    return 2;
  }
  if (std::optional<std::string> base = base_depuis_environnement()) {
    imprimer_ligne(fmt::format("SERVEUR {}", *base));
    ADRESSE_SERVEUR.definir(std::move(*base));
  }
  const std::filesystem::path dossier = rendre_absolu(arguments[0]);
  std::optional<std::string> parametre;
  if (arguments.size() > 2) parametre = arguments[2];

  SuiviProgression suivi(imprimer_progression);
  const auto debut = std::chrono::steady_clock::now();
  // Loaded before the subcommand is looked at: its upkeep of the default
  // folder happens even for an unknown subcommand.
  const ContexteDossiers contexte = charger_dossiers(dossier);

  const EntreeSousCommande entree{contexte, parametre, arguments, suivi, dossier};
  const Resultat<std::string> resultat = lancer_sous_commande(arguments[1], entree);
  if (!resultat) {
    imprimer_ligne(fmt::format("ERREUR {}", resultat.error()));
    return 1;
  }
  const std::chrono::duration<double> ecoule = std::chrono::steady_clock::now() - debut;
  imprimer_ligne(fmt::format("OK {} ({:.1f} s)", *resultat, ecoule.count()));
  return 0;
}

}  // namespace lanceur
