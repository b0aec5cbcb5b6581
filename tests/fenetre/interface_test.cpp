// The toolkit-free face of the window shell: stored files, the data-folder
// resolver, the shared state and the one-answer responder.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fenetre/application.h"
#include "fenetre/configuration.h"
#include "fenetre/resolveur_xdg.h"
#include "integres/fichiers_interface_essai.h"
#include "support/dossier_temporaire.h"
#include "support/environnement.h"

namespace lanceur {
namespace {

// Runs without opening a window: each test builds its own objects and checks them through return
// values. File lookups are compared with the originals on disk, and folder resolution is driven by
// environment variables set in nested scopes. The responder test replaces the real channel with a
// counter, so that racing threads can be checked by one number.
std::string texte(const FichierIntegre& fichier) {
  // The explicit size keeps zero bytes, which would otherwise cut a picture short.
  return {reinterpret_cast<const char*>(fichier.octets.data()), fichier.octets.size()};
}

TEST(FichiersIntegres, GardentLesOctetsEtSeTrouventParCle) {
  const TableFichiers table = fichiers_interface_essai();
  ASSERT_EQ(table.size(), 3u);
  const FichierIntegre* vide = trouver_fichier(table, "/vide.txt");
  // An empty file still yields a pointer; null is kept for an absent key.
  ASSERT_NE(vide, nullptr);
  EXPECT_TRUE(vide->octets.empty());
  // The key need not match the name on disk: this one holds quotes and an accent, while its bytes
  // come from texte.txt.
  const FichierIntegre* cite = trouver_fichier(table, "/dossier/\"cité\".txt");
  ASSERT_NE(cite, nullptr);
  EXPECT_EQ(texte(*cite), test::lire_fichier(DONNEES_ESSAI "/texte.txt"));
  // A picture holds every byte value: it comes back unchanged.
  const FichierIntegre* image = trouver_fichier(table, "/images/fond.jpg");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(texte(*image), test::lire_fichier(FOND_JPG));
  // Lookup is exact: the leading slash and the case count, and a trailing slash is not dropped.
  for (const char* absente : {"", "/", "vide.txt", "/VIDE.txt", "/vide.txt/"})
    EXPECT_EQ(trouver_fichier(table, absente), nullptr) << absente;
}

using test::VariableEnvironnement;

TEST(ResolveurXdg, DossierDesDonneesJointALIdentifiant) {
  const ResolveurXdg resolveur{"com.cloudmere.lanceur"};
  {
    // With both variables set, XDG_DATA_HOME wins over HOME.
    VariableEnvironnement maison("HOME", "/home/joueur");
    VariableEnvironnement xdg("XDG_DATA_HOME", "/donnees");
    EXPECT_EQ(resolveur.dossier_donnees_application(),
              std::filesystem::path("/donnees/com.cloudmere.lanceur"));
  }
  {
    VariableEnvironnement maison("HOME", "/home/joueur");
    VariableEnvironnement xdg("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(resolveur.dossier_donnees_application(),
              std::filesystem::path("/home/joueur/.local/share/com.cloudmere.lanceur"));
  }
  {
    VariableEnvironnement maison("HOME", std::nullopt);
    VariableEnvironnement xdg("XDG_DATA_HOME", std::nullopt);
    const auto inconnu = resolveur.dossier_donnees_application();
    ASSERT_FALSE(inconnu);
    EXPECT_EQ(inconnu.error(), "unknown path");
  }
}

// An atomic can be neither copied nor moved, so registration must construct this object in place.
struct Drapeau {
  std::atomic<bool> valeur{false};
};

TEST(EtatsPartages, UnObjetParType) {
  EtatsPartages etats;
  EXPECT_TRUE(etats.enregistrer<Drapeau>());
  EXPECT_FALSE(etats.enregistrer<Drapeau>());
  EXPECT_TRUE(etats.enregistrer<std::string>("texte"));
  // Written through one accessor and read through the other: both must reach the same object.
  etats.obtenir<Drapeau>().valeur = true;
  EXPECT_TRUE(etats.trouver<Drapeau>()->valeur);
  EXPECT_EQ(etats.obtenir<std::string>(), "texte");
  // For an unregistered type, trouver returns null where obtenir throws.
  EXPECT_EQ(etats.trouver<int>(), nullptr);
  EXPECT_THROW(etats.obtenir<int>(), std::logic_error);
}

// The count lives outside the channel because the responder takes ownership of it; the counter
// must outlive both.
class CanalCompte final : public Repondeur::Canal {
 public:
  explicit CanalCompte(std::atomic<int>& envois) : envois_(envois) {}
  void envoyer(bool, std::string) override { ++envois_; }

 private:
  std::atomic<int>& envois_;
};

TEST(Repondeur, UneSeuleReponseMemeDePlusieursFils) {
  std::atomic<int> envois{0};
  const Repondeur repondeur(std::make_unique<CanalCompte>(envois));
  EXPECT_FALSE(repondeur.repondu());
  std::vector<std::thread> fils;
  // Four odd threads report success and four even ones failure, through copies that must share one
  // answered state.
  for (int i = 0; i < 8; ++i)
    fils.emplace_back([copie = repondeur, i] { i % 2 ? copie.reussir("null") : copie.echouer("non"); });
  for (auto& f : fils) f.join();
  EXPECT_EQ(envois, 1);
  EXPECT_TRUE(repondeur.repondu());
}

}  // namespace
}  // namespace lanceur
