// One test game server for the whole test binary, on 127.0.0.1: the server
// base is set once per process, so every test of the binary shares it.
#pragma once

#include <memory>
#include <stdexcept>

#include "installation/adresse_serveur.h"
#include "serveur/serveur_jeu_test.h"
#include "support/dossier_temporaire.h"

namespace lanceur::test {

struct ServeurCommun {
  ServeurCommun() {
    auto demarre = ServeurJeuTest::demarrer(arbre.chemin());
    if (!demarre) throw std::runtime_error(demarre.error());
    serveur = std::move(*demarre);
    ADRESSE_SERVEUR.definir(serveur->adresse());
  }
  DossierTemporaire arbre{"lanceur-commandes-arbre"};
  std::unique_ptr<ServeurJeuTest> serveur;
};

// Started at the first call, stopped when the process ends.
inline ServeurJeuTest& serveur_commun() {
  static ServeurCommun commun;
  return *commun.serveur;
}

}  // namespace lanceur::test
