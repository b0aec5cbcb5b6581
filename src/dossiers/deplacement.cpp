#include "dossiers/deplacement.h"

#include <span>
#include <vector>

#include "dossiers/effacement.h"
#include "dossiers/genre.h"
#include "dossiers/marge_espace.h"
#include "dossiers/nature_chemin.h"
#include "dossiers/parcours.h"
#include "dossiers/plan_deplacement.h"
#include "main/services/chemin_texte.h"
#include "main/services/empreinte.h"
#include "main/services/erreurs.h"
#include "main/services/langue.h"
#include "main/services/taille.h"
#include "systeme/chemins.h"
#include "systeme/entrees.h"
#include "systeme/faits.h"
#include "systeme/fichiers.h"
#include "systeme/flux_fichier.h"

namespace lanceur {

namespace {

constexpr Paire MSG_ANCIENNE_COPIE{"An old copy can't be deleted ({}).",
                                   "Une ancienne copie ne peut pas être effacée ({})."};
constexpr Paire MSG_DEPLACEMENT_IMPOSSIBLE{
    "The game couldn't be moved ({}). If the game or one of its folders is open, close it and try again.",
    "Le jeu n'a pas pu être déplacé ({}). Si le jeu ou un de ses dossiers est ouvert, ferme-le puis "
    "réessaie."};
constexpr Paire MSG_CREATION_IMPOSSIBLE{"The new folder can't be created ({}).",
                                        "Le nouveau dossier ne peut pas être créé ({})."};
constexpr Paire MSG_ECRITURE_IMPOSSIBLE{"The new folder can't be written to ({}).",
                                        "Le nouveau dossier n'accepte pas d'écriture ({})."};
constexpr Paire MSG_LECTURE_IMPOSSIBLE{"\u201c{}\u201d can't be read: {}.",
                                       "« {} » ne peut pas être lu : {}."};
constexpr Paire MSG_COPIE_IMPOSSIBLE{"Copy failed ({}).", "Copie impossible ({})."};
constexpr Paire MSG_COPIE_ABIMEE{"The copy of \u201c{}\u201d is damaged.", "La copie de « {} » est abîmée."};
constexpr Paire MSG_JEU_RESTE{"{} The game stayed where it was.",
                              "{} Le jeu est resté à son ancienne place."};
constexpr Paire MSG_ANCIEN_DOSSIER_RESTE{
    "The game is now in {}. The old folder couldn't be fully deleted: you can delete \u201c{}\u201d "
    "yourself.",
    "Le jeu est maintenant dans {}. L'ancien dossier n'a pas pu être effacé en entier : tu peux supprimer "
    "« {} » toi-même."};

}  // namespace

namespace fs = std::filesystem;

void progresser_verification(std::uint64_t& compteur, SuiviProgression& suivi, std::uint64_t total,
                             std::uint64_t octets) {
  compteur += octets;
  signaler_progression(suivi, "verification-copie", compteur, total, false);
}

std::string message_copie_impossible(const std::error_code& erreur) {
  return choisir(MSG_COPIE_IMPOSSIBLE, decrire_erreur_fichier(erreur));
}

namespace {

std::string message_lecture_impossible(const fs::path& source, const std::error_code& erreur) {
  return choisir(MSG_LECTURE_IMPOSSIBLE, texte_chemin(source.filename()), decrire_erreur_fichier(erreur));
}

// The buffer in front of a target file: small reads are gathered into writes
// of TAMPON_COPIE bytes, a read that fills the buffer alone goes straight out.
class TamponEcriture {
 public:
  explicit TamponEcriture(FichierEcriture& fichier) : fichier_(fichier) { octets_.reserve(TAMPON_COPIE); }

  std::error_code ajouter(std::span<const std::byte> octets) {
    // Flushing first keeps the bytes in order before a direct write. A sum of exactly TAMPON_COPIE
    // still fits: with 1,000,000 bytes held, 48,576 more stay buffered and 48,577 force the flush.
    if (octets_.size() + octets.size() > TAMPON_COPIE)
      if (auto erreur = vider()) return erreur;
    if (octets.size() >= TAMPON_COPIE) return fichier_.ecrire(octets);
    octets_.insert(octets_.end(), octets.begin(), octets.end());
    return {};
  }

  // Must be called after the last ajouter, as nothing else writes the remainder out. clear() keeps
  // the capacity, so the buffer isn't allocated again.
  std::error_code vider() {
    const std::error_code erreur = fichier_.ecrire(octets_);
    octets_.clear();
    return erreur;
  }

 private:
  FichierEcriture& fichier_;
  std::vector<std::byte> octets_;
};

// State shared by the files of one move. The references point into deplacer_jeu's context and
// plan, which must outlive it; the read buffer is allocated once for all files.
struct Copie {
  const fs::path& source;  // the game folder
  const fs::path& cible;   // the destination
  SuiviProgression& suivi;
  std::uint64_t total = 0;
  std::uint64_t copie = 0;  // bytes copied so far
  std::vector<std::byte> lecture = std::vector<std::byte>(TAMPON_COPIE);
};

// One file read once: every block is hashed and written in the same pass.
Resultat<FichierCopie> copier_fichier(Copie& copie, const fs::path& relatif) {
  const fs::path source = copie.source / relatif;
  const fs::path cible = copie.cible / relatif;
  std::error_code erreur;
  erreur = creer_dossiers(chemin_parent(cible));
  if (erreur) return echec(message_copie_impossible(erreur));
  auto lecteur = FichierLecture::ouvrir(source);
  if (!lecteur) return echec(message_lecture_impossible(source, lecteur.error()));
  // Only the bytes travel, as the copy's own file, but the permission bits
  // are kept: without its execute bit the moved game would no longer start.
  // The owner always keeps reading and writing, for the check and later updates.
  const fs::perms droits = droits_fichier(source).value_or(fs::perms::none) & fs::perms::all;
  auto ecrivain = FichierEcriture::creer(cible, droits | fs::perms::owner_read | fs::perms::owner_write);
  if (!ecrivain) return echec(message_copie_impossible(ecrivain.error()));

  TamponEcriture tampon(*ecrivain);
  CalculSha256 empreinte;
  for (;;) {
    const auto lu = lecteur->lire(copie.lecture);
    if (!lu) return echec(message_lecture_impossible(source, lu.error()));
    if (*lu == 0) break;
    const std::span<const std::byte> bloc(copie.lecture.data(), *lu);
    empreinte.ajouter(bloc);
    if (auto echec_ecriture = tampon.ajouter(bloc)) return echec(message_copie_impossible(echec_ecriture));
    copie.copie += *lu;
    signaler_progression(copie.suivi, "copie", copie.copie, copie.total, false);
  }
  if (auto echec_ecriture = tampon.vider()) return echec(message_copie_impossible(echec_ecriture));
  if (auto echec_fermeture = ecrivain->fermer()) return echec(message_copie_impossible(echec_fermeture));
  return FichierCopie{relatif, hexa_sha256(empreinte.terminer())};
}

// Copy, check and finish the destination; the error is the bare reason, the
// caller removes the destination and says the game stayed where it was.
Resultat<void> copier_et_verifier(Copie& copie, const std::vector<FichierACopier>& liste,
                                  const ContexteDossiers& contexte) {
  static const fs::path marqueur{NOM_MARQUEUR};

  signaler_progression(copie.suivi, "copie", 0, copie.total, true);
  std::vector<FichierCopie> copies;
  copies.reserve(liste.size());
  for (const FichierACopier& fichier : liste) {
    if (fichier.relatif == marqueur) continue;
    auto copie_faite = copier_fichier(copie, fichier.relatif);
    if (!copie_faite) return std::unexpected(copie_faite.error());
    copies.push_back(std::move(*copie_faite));
  }

  signaler_progression(copie.suivi, "verification-copie", 0, copie.total, true);
  std::uint64_t verifie = 0;
  for (const FichierCopie& fichier : copies) {
    const auto relu = calculer_empreinte_fichier(copie.cible / fichier.relatif, [&](std::uint64_t octets) {
      progresser_verification(verifie, copie.suivi, copie.total, octets);
    });
    if (!relu || *relu != fichier.empreinte)
      return echec(choisir(MSG_COPIE_ABIMEE, texte_chemin(fichier.relatif)));
  }

  // The marker arrives first, then the copy reaches the disk, not only the
  // system's cache, before its copy marker goes: the old folder goes once the
  // setting names the copy. The flush takes a while on a large game, and a
  // launcher stopped in it leaves an unfinished copy the next move clears,
  // never a finished-looking copy the setting does not name. The copy
  // marker's removal is on the disk before the setting names the copy, so a
  // power cut leaves an unfinished copy or a finished one.
  if (auto erreur = dupliquer_fichier(contexte.marqueur, copie.cible / NOM_MARQUEUR))
    return echec(message_copie_impossible(erreur));
  if (auto echec_synchro = synchroniser_volume(copie.cible))
    return echec(message_copie_impossible(echec_synchro));
  if (auto echec_marqueur = supprimer_entree(copie.cible / NOM_COPIE_EN_COURS))
    return echec(message_copie_impossible(echec_marqueur));
  if (auto erreur = synchroniser_dossier(copie.cible)) return echec(message_copie_impossible(erreur));
  return enregistrer_reglage(contexte.donnees, copie.cible);
}

// Leaves an Absent destination, or an empty one the system refused to remove.
Resultat<void> degager_destination(const fs::path& destination) {
  switch (classer_dossier(destination)) {
    case GenreDossier::Vide: (void)supprimer_entree(destination); break;
    case GenreDossier::CopieEnCours:
      if (const std::error_code erreur = effacer_copie_en_cours(destination))
        return echec(choisir(MSG_ANCIENNE_COPIE, decrire_erreur_fichier(erreur)));
      break;
    case GenreDossier::Absent:
    case GenreDossier::Marque:
    case GenreDossier::Autre: break;
  }
  return {};
}

std::error_code synchroniser_parents(const fs::path& source, const fs::path& cible) {
  if (auto erreur = synchroniser_dossier(cible.parent_path())) return erreur;
  if (cle_chemin(source.parent_path()) == cle_chemin(cible.parent_path())) return {};
  return synchroniser_dossier(source.parent_path());
}

Resultat<void> ecrire_copie_en_cours(const fs::path& destination) {
  if (auto erreur = ecrire_fichier_durable(destination / NOM_COPIE_EN_COURS, TEXTE_COPIE_EN_COURS))
    return echec(choisir(MSG_ECRITURE_IMPOSSIBLE, decrire_erreur_fichier(erreur)));
  return {};
}

}  // namespace

Resultat<std::string> deplacer_jeu(const ContexteDossiers& contexte, const fs::path& parent,
                                   bool copie_forcee, SuiviProgression& suivi) {
  if (jeu_en_marche(contexte.dossier_jeu)) return echec(choisir(MSG_FERMER_AVANT_DEPLACER));
  auto plan = planifier_deplacement(contexte, parent);
  if (!plan) return std::unexpected(plan.error());
  const fs::path& destination = plan->chemin_destination;
  if (auto degage = degager_destination(destination); !degage) return std::unexpected(degage.error());

  if (!copie_forcee && !plan->copie) {
    signaler_progression(suivi, "deplacement", 0, 0, true);
    const std::error_code erreur = renommer(contexte.dossier_jeu, destination);
    if (!erreur) {
      // The rename on the disk, in both folders, before the setting names
      // the new place: a power cut never leaves a setting that names an
      // empty place while the game sits in the old one.
      if (auto echec_synchro = synchroniser_parents(contexte.dossier_jeu, destination)) {
        (void)renommer(destination, contexte.dossier_jeu);
        return echec(choisir(MSG_DEPLACEMENT_IMPOSSIBLE, decrire_erreur_fichier(echec_synchro)));
      }
      if (auto enregistre = enregistrer_reglage(contexte.donnees, destination); !enregistre) {
        (void)renommer(destination, contexte.dossier_jeu);
        return std::unexpected(enregistre.error());
      }
      signaler_progression(suivi, "fini", 0, 0, true);
      return choisir(MSG_JEU_DEPLACE, plan->destination);
    }
    // Two volumes after all (a mount point the volume check did not see): copy.
    if (!erreur_autre_volume(erreur))
      return echec(choisir(MSG_DEPLACEMENT_IMPOSSIBLE, decrire_erreur_fichier(erreur)));
  }

  std::vector<FichierACopier> liste;
  if (auto liste_faite = lister_fichiers(contexte.dossier_jeu, contexte.dossier_jeu, liste); !liste_faite)
    return std::unexpected(liste_faite.error());
  std::uint64_t total = 0;
  for (const FichierACopier& fichier : liste) total += fichier.taille;

  if (const fs::path parent = chemin_parent(destination); !parent.empty()) {
    const auto libre = espace_libre(parent);
    if (libre && *libre < total + MARGE_ESPACE)
      return echec(
          choisir(MSG_PLACE_INSUFFISANTE, formater_taille(total + MARGE_ESPACE), formater_taille(*libre)));
  }
  std::error_code erreur;
  erreur = creer_dossiers(destination);
  if (erreur) return echec(choisir(MSG_CREATION_IMPOSSIBLE, decrire_erreur_fichier(erreur)));
  if (auto ecrit = ecrire_copie_en_cours(destination); !ecrit) return std::unexpected(ecrit.error());

  Copie copie{contexte.dossier_jeu, destination, suivi, total};
  if (auto copie_finie = copier_et_verifier(copie, liste, contexte); !copie_finie) {
    // The copy marker goes last, so what a failed removal leaves is still an
    // unfinished copy the next move clears.
    (void)effacer_copie_en_cours(destination);
    return echec(choisir(MSG_JEU_RESTE, copie_finie.error()));
  }

  signaler_progression(suivi, "effacement", 0, 0, true);
  std::string reponse =
      effacer_dossier_jeu(contexte.dossier_jeu)
          ? choisir(MSG_JEU_DEPLACE, plan->destination)
          : choisir(MSG_ANCIEN_DOSSIER_RESTE, plan->destination, texte_chemin(contexte.dossier_jeu));
  signaler_progression(suivi, "fini", total, total, true);
  return reponse;
}

}  // namespace lanceur
