// A program that installs the game from a server base into the default game
// folder of a data folder, printing every progress report it is passed as
// "PROGRESSION <stage> <done> <total>" and then "FIN ok <version>" or
// "FIN echec <message>". The crash-consistency tests kill it at chosen
// moments; its output is unbuffered so that nothing is held back.
//   installeur_tuable <server base> <data folder>
#include <cstdio>
#include <string>

#include "dossiers/contexte.h"
#include "installation/adresse_serveur.h"
#include "installation/installation.h"

int main(int argc, char** argv) {
  using namespace lanceur;
  if (argc != 3) {
    std::fputs("usage: installeur_tuable <server base> <data folder>\n", stderr);
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  ADRESSE_SERVEUR.definir(argv[1]);
  const ContexteDossiers contexte = charger_dossiers(argv[2]);
  SuiviProgression suivi([](Progression p) {
    std::printf("PROGRESSION %s %llu %llu\n", p.etape.c_str(), static_cast<unsigned long long>(p.fait),
                static_cast<unsigned long long>(p.total));
  });
  const Resultat<std::string> r = installer_jeu(contexte, suivi, false);
  if (r)
    std::printf("FIN ok %s\n", r->c_str());
  else
    std::printf("FIN echec %s\n", r.error().c_str());
  return r ? 0 : 1;
}
