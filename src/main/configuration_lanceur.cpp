/*
 * Fills one configuration value for the window shell from the header's constants, the stored page
 * files and the icons.
 */
#include "main/configuration_lanceur.h"

#include "integres/fichiers_page_lanceur.h"
#include "integres/icones_lanceur.h"
#include "main/services/version.h"

namespace lanceur {

ConfigurationApplication configuration_lanceur() {
  ConfigurationApplication configuration;
  configuration.nom_produit = "Cloudmere";
  configuration.version = std::string(VERSION_LANCEUR);
  configuration.identifiant = IDENTIFIANT_APPLICATION;
  // fenetre_principale looks the window up by this same label, so the two must change together.
  configuration.fenetre.label = "main";
  configuration.fenetre.titre = "Cloudmere";
  configuration.fenetre.page = "index.html";
  configuration.fenetre.largeur = 1040;
  configuration.fenetre.hauteur = 640;
  configuration.fenetre.largeur_min = 880;
  configuration.fenetre.hauteur_min = 560;
  configuration.directives_securite = DIRECTIVES_SECURITE;
  configuration.fichiers = fichiers_page_lanceur();
  // Only the bytes of each icon are handed on, in the order icones_lanceur gives them.
  for (const FichierIntegre& icone : icones_lanceur()) configuration.icones.push_back(icone.octets);
  return configuration;
}

}  // namespace lanceur
