/*
 * Turns error codes into words for the user: decrire_erreur_fichier sorts a code by cause and
 * picks a phrase in the current language, with texte_erreur as the fallback.
 */
#include "main/services/erreurs.h"

#include "main/services/langue.h"
#include "systeme/erreur_systeme.h"

namespace lanceur {

std::string texte_erreur(const std::error_code& erreur) {
  if (!porte_code_systeme(erreur)) return erreur.message();
  // The number stays next to the system's message, so a code 5 ends in "(os error 5)" whatever the
  // message's wording.
  return message_systeme(erreur) + " (os error " + std::to_string(erreur.value()) + ")";
}

std::string decrire_erreur_fichier(const std::error_code& erreur) {
  switch (cause_fichier(erreur)) {
    case CauseFichier::Introuvable:
      return choisir_texte("file or folder not found", "fichier ou dossier introuvable");
    case CauseFichier::AccesRefuse: return choisir_texte("access denied", "accès refusé");
    case CauseFichier::DisqueNonPret:
      return choisir_texte("the drive isn't ready", "le disque n'est pas prêt");
    case CauseFichier::FichierOccupe:
      return choisir_texte("the file is used by another program",
                           "le fichier est utilisé par un autre programme");
    case CauseFichier::DisquePlein: return choisir_texte("the drive is full", "le disque est plein");
    // Leaves the switch rather than returning, to reach the fallback below.
    case CauseFichier::Autre: break;
  }
  return texte_erreur(erreur);
}

}  // namespace lanceur
