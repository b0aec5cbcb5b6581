// What the window shell builds: one application with one web-view window
// showing the stored page. Plain values; the stored files must outlive the
// application (the generated tables do).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fenetre/fichiers_integres.h"

namespace lanceur {

// The custom scheme under which the stored page is served, and the page's
// origin that follows from it.
inline constexpr std::string_view SCHEMA_PAGE = "lanceur";
inline constexpr std::string_view ORIGINE_PAGE = "lanceur://localhost";
// The origins of the shell's command channel: its own scheme and the loopback
// form of the same channel, the only ones connect-src lists.
inline constexpr std::string_view ORIGINES_CANAL = "lanceur://localhost http://lanceur.localhost";
// The name of the bridge object on the page's global object.
inline constexpr std::string_view NOM_PONT = "__LANCEUR__";

struct ConfigurationFenetre {
  std::string label = "main";
  std::string titre;
  std::string page = "index.html";  // a key of the stored files, without its leading "/"
  int largeur = 800;                // inner size at creation, logical pixels
  int hauteur = 600;
  int largeur_min = 0;  // 0: no minimum
  int hauteur_min = 0;
  bool centree = true;
  bool redimensionnable = true;
};

struct ConfigurationApplication {
  std::string nom_produit;
  std::string version;
  std::string identifiant;  // reverse-domain; also names the per-user data folder
  ConfigurationFenetre fenetre;
  // Every directive but connect-src, which the shell appends with its own
  // channel origins.
  std::string directives_securite;
  TableFichiers fichiers;                              // the page's stored files
  std::vector<std::span<const unsigned char>> icones;  // PNG images of the window icon, any sizes
};

// The content security policy sent with every stored file:
// `directives` followed by "; connect-src " and ORIGINES_CANAL.
std::string politique_securite(std::string_view directives);

// The address of a stored file under the page's origin, e.g.
// "lanceur://localhost/index.html" for "index.html".
std::string adresse_page(std::string_view page);

}  // namespace lanceur
