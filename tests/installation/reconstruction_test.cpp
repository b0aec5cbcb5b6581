// The rebuild on a volume that fails at close(), as a network volume reports
// a late write error there: the rebuilt file is not handed to the swap, and
// the failure is the write's, whether the writer is alone or has threads.
#include "installation/reconstruction.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "installation/telechargement.h"
#include "main/services/empreinte.h"
#include "support/dossier_temporaire.h"
#include "support/volume_fermeture_refusee.h"
#include "systeme/fichiers.h"

namespace lanceur {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using ReconstructionFermetureRefusee = test::VolumeFermetureRefusee;

TEST_F(ReconstructionFermetureRefusee, LeFichierNEstPasEchange) {
  // One piece, read from an intact local file outside the volume.
  const std::string octets(100'000, 'x');
  const fs::path local = tmp_ / "local.pak";
  ASSERT_FALSE(ecrire_fichier_entier(local, octets));
  const std::string h = calculer_empreinte(octets);
  const Fichier fichier{.chemin = "Jeu.exe",
                        .taille = octets.size(),
                        .sha256 = h,
                        .morceaux = {Morceau{.h = h, .t = octets.size(), .z = octets.size()}}};
  const IndexMorceaux index{{h, MorceauLocal{.fichier = local, .decalage = 0, .longueur = octets.size()}}};
  auto client = creer_client_transfert();
  ASSERT_TRUE(client.has_value());
  const Attente attente = [](std::chrono::seconds) {};
  const fs::path cache = tmp_ / "cache";

  for (const int lecteurs : {0, LECTEURS_ANTICIPES}) {
    SCOPED_TRACE(lecteurs);
    SuiviProgression suivi([](const Progression&) {});
    const auto r =
        reconstruire(point_, {fichier}, ProvenanceMorceaux{index, cache, *client, attente}, lecteurs, suivi);
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().starts_with("can't write the file (")) << r.error();
  }
}

}  // namespace
}  // namespace lanceur
