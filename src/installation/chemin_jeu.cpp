#include "installation/chemin_jeu.h"

#include <array>
#include <string>

#include "dossiers/contexte.h"
#include "installation/ecriture_manifeste.h"
#include "main/services/chemin_texte.h"
#include "systeme/chemins.h"
#include "systeme/faits.h"

namespace lanceur {
namespace {

// A game file there would be overwritten, deleted or read by the launcher as
// its own. Compared by the key the system tells names apart by, so that
// "lanceur-version.json." is refused where it is that very file.
bool nom_du_lanceur(std::string_view premier) {
  static const std::array<std::string, 5> CLES = {
      cle_nom_relatif(NOM_TELECHARGEMENT), cle_nom_relatif(NOM_MANIFESTE_LOCAL),
      cle_nom_relatif(texte_chemin(chemin_json_nouveau(NOM_MANIFESTE_LOCAL))), cle_nom_relatif(NOM_MARQUEUR),
      cle_nom_relatif(NOM_COPIE_EN_COURS)};
  const std::string cle = cle_nom_relatif(premier);
  for (const std::string& nom : CLES)
    if (cle == nom) return true;
  return false;
}

}  // namespace

std::filesystem::path chemin_temporaire(const std::filesystem::path& chemin) {
  std::filesystem::path temporaire = chemin;
  temporaire += ".nouveau";
  return temporaire;
}

Resultat<std::filesystem::path> joindre_chemin(const std::filesystem::path& base, std::string_view chemin) {
  const auto refus = [&] { return echec(choisir(MSG_CHEMIN_REFUSE, chemin)); };
  if (chemin.empty() || chemin.front() == '/') return refus();
  // A NUL byte would cut the path short at the system call, so the file
  // opened would not be the one named.
  if (chemin.find_first_of(std::string_view("\\:\0", 3)) != std::string_view::npos) return refus();

  std::filesystem::path resultat = base;
  std::size_t debut = 0;
  for (;;) {
    const std::size_t fin = chemin.find('/', debut);
    const std::string_view partie = chemin.substr(debut, fin == std::string_view::npos ? fin : fin - debut);
    if (partie.empty() || partie == "." || partie == ".." || est_nom_de_peripherique(partie)) return refus();
    if (debut == 0 && nom_du_lanceur(partie)) return refus();
    resultat /= chemin_depuis_texte(partie);
    if (fin == std::string_view::npos) return resultat;
    debut = fin + 1;
  }
}

}  // namespace lanceur
