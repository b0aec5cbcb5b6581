// The launcher's own window configuration: the window, the policy, the
// stored page and the icon images.
#include "main/configuration_lanceur.h"

#include <gtest/gtest.h>

#include <string>

#include "main/services/version.h"

namespace lanceur {
namespace {

// Compares the configuration returned by configuration_lanceur with literals, so a changed window
// size, content policy or embedded file list fails here until the literal is changed too. The
// version is the exception: it is compared with the constant VERSION_LANCEUR.
TEST(ConfigurationLanceur, FenetrePolitiqueEtFichiers) {
  const ConfigurationApplication c = configuration_lanceur();
  EXPECT_EQ(c.nom_produit, "Cloudmere");
  EXPECT_EQ(c.version, VERSION_LANCEUR);
  EXPECT_EQ(c.identifiant, "com.cloudmere.lanceur");
  EXPECT_EQ(c.fenetre.label, "main");
  EXPECT_EQ(c.fenetre.titre, "Cloudmere");
  EXPECT_EQ(adresse_page(c.fenetre.page), "lanceur://localhost/index.html");
  EXPECT_EQ(c.fenetre.largeur, 1040);
  EXPECT_EQ(c.fenetre.hauteur, 640);
  EXPECT_EQ(c.fenetre.largeur_min, 880);
  EXPECT_EQ(c.fenetre.hauteur_min, 560);
  EXPECT_TRUE(c.fenetre.centree);
  EXPECT_TRUE(c.fenetre.redimensionnable);
  EXPECT_EQ(politique_securite(c.directives_securite),
            "default-src 'self'; img-src 'self' data:; style-src 'self'; font-src 'self'; script-src 'self'; "
            "connect-src lanceur://localhost http://lanceur.localhost");
  for (const char* cle : {"/index.html", "/style.css", "/lanceur.js", "/polices/archivo-normal-latin.woff2",
                          "/polices/archivo-normal-latin-ext.woff2", "/images/fond.jpg"}) {
    const FichierIntegre* fichier = trouver_fichier(c.fichiers, cle);
    ASSERT_NE(fichier, nullptr) << cle;
    EXPECT_FALSE(fichier->octets.empty()) << cle;
  }
  // With the six distinct keys found above, a count of 6 leaves no room for an embedded file that
  // the list doesn't name.
  EXPECT_EQ(c.fichiers.size(), 6u);
  ASSERT_EQ(c.icones.size(), 6u);
  for (const auto& png : c.icones) {
    // Stops the test on a short image, because the next check reads bytes 1 to 3 without a bound
    // of its own.
    ASSERT_GT(png.size(), 8u);
    // A PNG starts with the byte 0x89, then these three letters, hence the offset of 1.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(png.data()) + 1, 3), "PNG");
  }
}

}  // namespace
}  // namespace lanceur
