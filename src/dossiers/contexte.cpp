#include "dossiers/contexte.h"

#include <string>
#include <system_error>

#include "main/services/chemin_texte.h"
#include "main/services/erreurs.h"
#include "main/services/json.h"
#include "main/services/langue.h"
#include "main/services/lecture_json.h"
#include "systeme/chemins.h"
#include "systeme/entrees.h"
#include "systeme/fichiers.h"
#include "systeme/flux_fichier.h"

namespace lanceur {

namespace {

constexpr Paire MSG_REGLAGE_IMPOSSIBLE{"the setting can't be saved ({})",
                                       "réglage impossible à enregistrer ({})"};

}  // namespace

namespace fs = std::filesystem;

namespace {

const DescriptionJson<Reglage>& description_reglage() {
  static const auto description =
      DescriptionJson<Reglage>().texte_ou_nul("dossier_jeu", &Reglage::dossier_jeu);
  return description;
}

// A settings file holds one short path; anything far longer is not one.
constexpr std::uint64_t TAILLE_MAX_REGLAGE = 1 << 20;

// The setting of "config.json", when the file holds a valid one.
std::optional<Reglage> lire_reglage(const fs::path& donnees) {
  const auto texte = lire_fichier_entier(donnees / NOM_REGLAGE, TAILLE_MAX_REGLAGE);
  if (!texte || !est_utf8_valide(*texte)) return std::nullopt;
  auto reglage = lire_json(*texte, description_reglage());
  // No path holds a NUL: the system would stop there and name another folder.
  if (reglage && reglage->dossier_jeu && reglage->dossier_jeu->find('\0') != std::string::npos)
    return std::nullopt;
  return reglage;
}

// Brings the older layout into the default folder and marks it. Each step
// tests before it acts and ignores its own failure: the next command retries.
void entretenir_dossier_defaut(const ContexteDossiers& contexte) {
  const auto genre_de = [](const fs::path& chemin) {
    return genre_cible(chemin).value_or(GenreEntree::Absent);
  };
  if (!est_un_dossier(genre_de(contexte.dossier_jeu))) return;
  const fs::path ancien_manifeste = contexte.donnees / ANCIEN_MANIFESTE;
  if (genre_de(ancien_manifeste) == GenreEntree::Fichier && !existe(contexte.manifeste_local))
    (void)renommer(ancien_manifeste, contexte.manifeste_local);
  const fs::path ancien_telechargement = contexte.donnees / ANCIEN_TELECHARGEMENT;
  if (est_un_dossier(genre_de(ancien_telechargement)) && !existe(contexte.dossier_telechargement))
    (void)renommer(ancien_telechargement, contexte.dossier_telechargement);
  if (!existe(contexte.marqueur)) (void)ecrire_fichier_durable(contexte.marqueur, TEXTE_MARQUEUR);
}

}  // namespace

// Only joins paths and touches no file, so the folder need not exist.
ContexteDossiers construire_contexte(const fs::path& donnees, const fs::path& dossier_jeu,
                                     bool dossier_defaut) {
  return ContexteDossiers{
      .donnees = donnees,
      .dossier_jeu = dossier_jeu,
      .manifeste_local = dossier_jeu / NOM_MANIFESTE_LOCAL,
      .dossier_telechargement = dossier_jeu / NOM_TELECHARGEMENT,
      .marqueur = dossier_jeu / NOM_MARQUEUR,
      .dossier_defaut = dossier_defaut,
  };
}

ContexteDossiers charger_dossiers(const fs::path& donnees) {
  const auto reglage = lire_reglage(donnees);
  // Only an absolute path is a choice; anything else means the default.
  if (reglage && reglage->dossier_jeu) {
    fs::path choisi = chemin_depuis_texte(*reglage->dossier_jeu);
    if (est_chemin_absolu(choisi)) return construire_contexte(donnees, std::move(choisi), false);
  }
  ContexteDossiers contexte = construire_contexte(donnees, donnees / NOM_DOSSIER_DEFAUT, true);
  entretenir_dossier_defaut(contexte);
  return contexte;
}

Resultat<void> enregistrer_reglage(const fs::path& donnees, const std::optional<fs::path>& dossier_jeu) {
  const auto impossible = [](const std::error_code& ec) {
    return echec(choisir(MSG_REGLAGE_IMPOSSIBLE, texte_erreur(ec)));
  };
  const bool dossier_nouveau = !existe(donnees);
  if (const auto erreur = creer_dossiers(donnees)) return impossible(erreur);

  std::string texte = "{}";
  if (dossier_jeu) {
    texte = "{\n  ";
    ecrire_chaine_json(texte, "dossier_jeu");
    texte += ": ";
    ecrire_chaine_json(texte, texte_chemin(*dossier_jeu));
    texte += "\n}";
  }
  // A reader, or the machine after a power cut, sees the old setting or the
  // new one, never a file half-written or empty.
  if (const auto erreur = remplacer_fichier(donnees / NOM_REGLAGE, donnees / NOM_REGLAGE_NOUVEAU, texte))
    return impossible(erreur);
  // A data folder made just now must itself be on the disk for its setting
  // to be.
  if (dossier_nouveau && donnees.has_parent_path())
    if (const auto erreur = synchroniser_dossier(donnees.parent_path())) return impossible(erreur);
  return {};
}

Resultat<ContexteDossiers> charger_contexte_application(const Resultat<fs::path>& donnees) {
  if (!donnees)
    return echec(choisir(Paire{"folder not found: {}", "dossier introuvable : {}"}, donnees.error()));
  return charger_dossiers(*donnees);
}

}  // namespace lanceur
