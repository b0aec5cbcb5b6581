// Writes on a volume that fails at close(), as a network volume reports a
// late write error there: the failure is the write's, never a success.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <span>
#include <string>

#include "support/dossier_temporaire.h"
#include "support/volume_fermeture_refusee.h"
#include "systeme/fichiers.h"
#include "systeme/flux_fichier.h"

namespace lanceur {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using FermetureRefusee = test::VolumeFermetureRefusee;

TEST_F(FermetureRefusee, LEchecALaFermetureEstRendu) {
  const std::error_code eio(EIO, std::system_category());
  EXPECT_EQ(ecrire_fichier_entier(point_ / "entier", "contenu"), eio);

  auto flux = FichierEcriture::creer(point_ / "flux");
  ASSERT_TRUE(flux.has_value()) << flux.error().message();
  const std::string contenu = "contenu";
  EXPECT_FALSE(flux->ecrire(std::as_bytes(std::span(contenu))));  // taken: the failure comes at the close
  EXPECT_EQ(flux->fermer(), eio);
}

}  // namespace
}  // namespace lanceur
