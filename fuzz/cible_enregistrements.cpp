// Every record the strict reader reads from outside: the first byte chooses
// the record, the rest is its text. Read records must survive their own
// written form unchanged, and the file-based readers must never fail loudly.
#include <filesystem>
#include <fstream>
#include <random>

#include "commun.h"
#include "dossiers/contexte.h"
#include "installation/ecriture_manifeste.h"
#include "installation/lecture_manifeste.h"
#include "mise_a_jour/version_lanceur.h"

namespace fs = std::filesystem;
using namespace lanceur;
using lanceur::fuzz::verifier;

namespace {

// One private folder for the whole run, removed at exit.
struct DossierFuzz {
  fs::path chemin;
  DossierFuzz() {
    std::random_device alea;
    chemin = fs::temp_directory_path() / ("fuzz-enregistrements-" + std::to_string(alea()));
    fs::create_directories(chemin);
  }
  ~DossierFuzz() {
    std::error_code ec;
    fs::remove_all(chemin, ec);
  }
};

const fs::path& dossier() {
  static DossierFuzz d;
  return d.chemin;
}

void ecrire(const fs::path& chemin, std::string_view contenu) {
  std::ofstream f(chemin, std::ios::binary | std::ios::trunc);
  f.write(contenu.data(), static_cast<std::streamsize>(contenu.size()));
}

void manifeste(std::string_view texte) {
  const auto lu = manifeste_depuis_json(texte);
  if (!lu) return;
  const std::string ecrit = serialiser_manifeste(*lu);
  const auto relu = manifeste_depuis_json(ecrit);
  verifier(relu && *relu == *lu, "a read manifest reads back from its written form");
  verifier(serialiser_manifeste(*relu) == ecrit, "the written form is stable");
}

void copie_installee(std::string_view texte) {
  const fs::path chemin = dossier() / "lanceur-version.json";
  ecrire(chemin, texte);
  const auto lu = lire_manifeste_local(chemin);
  if (lu) verifier(manifeste_depuis_json(texte) == lu, "the copy reads as its text does");
  verifier(fs::file_size(chemin) == texte.size(), "reading the copy leaves it untouched");
}

void reglage(std::string_view texte) {
  // The default folder stays from one run to the next: its upkeep is
  // idempotent, and remaking it each time would slow the run tenfold.
  const fs::path donnees = dossier() / "donnees";
  fs::create_directories(donnees / NOM_DOSSIER_DEFAUT);
  ecrire(donnees / NOM_REGLAGE, texte);
  const ContexteDossiers contexte = charger_dossiers(donnees);
  verifier(contexte.dossier_defaut ? contexte.dossier_jeu == donnees / NOM_DOSSIER_DEFAUT
                                   : contexte.dossier_jeu.is_absolute(),
           "the game folder is the default one or an absolute choice");
}

void version_lanceur(std::string_view texte) {
  const auto lu = version_lanceur_depuis_json(texte);
  if (!lu) return;
  const auto maj = valider_version_lanceur(*lu, VERSION_LANCEUR);
  if (!maj) return;
  verifier(version_plus_recente(maj->version, VERSION_LANCEUR), "an update is newer");
  verifier(!a_caractere_interdit(maj->fichier), "an update's file name is plain");
  verifier(maj->taille <= TAILLE_MAX_LANCEUR, "an update's size is bounded");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  if (taille == 0) return 0;
  const std::string_view corps = fuzz::texte(donnees + 1, taille - 1);
  switch (donnees[0] % 5) {
    case 0: (void)version_serveur_depuis_json(corps); break;
    case 1: manifeste(corps); break;
    case 2: copie_installee(corps); break;
    case 3: reglage(corps); break;
    case 4: version_lanceur(corps); break;
  }
  return 0;
}
