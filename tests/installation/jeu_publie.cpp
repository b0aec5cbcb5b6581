/*
 * Holds the process's one test server and publishes games into the folder it serves. The first
 * call to `serveur_partage` creates the tree, starts the server on it and sets the global server
 * address; later calls return the same object. `publier_jeu` goes through that call too, so
 * publishing is enough to start the server. Failures here throw, since no test can go on without
 * them.
 */
#include "jeu_publie.h"

#include <gtest/gtest.h>
#include <zstd.h>

#include <memory>
#include <stdexcept>

#include "installation/adresse_serveur.h"
#include "support/dossier_temporaire.h"

namespace lanceur::test {

namespace fs = std::filesystem;

namespace {

struct ServeurDuProcessus {
  DossierTemporaire arbre{"lanceur-arbre"};
  std::unique_ptr<ServeurJeuTest> serveur;  // after the tree: stopped before the tree goes

  ServeurDuProcessus() {
    auto s = ServeurJeuTest::demarrer(arbre.chemin());
    if (!s) throw std::runtime_error("test game server: " + s.error());
    serveur = std::move(*s);
    // The address is known only once the server has started.
    ADRESSE_SERVEUR.definir(serveur->adresse());
  }
};

}  // namespace

ServeurJeuTest& serveur_partage() {
  static ServeurDuProcessus instance;
  return *instance.serveur;
}

ServeurJeuTest& serveur_propre() {
  ServeurJeuTest& s = serveur_partage();
  s.retirer_pannes();
  s.remettre_compteurs();
  return s;
}

TaillesMorceaux petits_morceaux() { return {.minimum = 64, .moyenne = 256, .maximum = 1024}; }

Publication publier_jeu(const fs::path& source, const std::map<std::string, std::string>& fichiers,
                        const std::string& version) {
  fs::remove_all(source);
  fs::create_directories(source);
  for (const auto& [chemin, contenu] : fichiers) ecrire_fichier(source / chemin, contenu);
  OptionsPublication options;
  options.version = version;
  // First in path order, not in the order the caller wrote the entries.
  options.executable = fichiers.begin()->first;
  options.date = "2026-12-21T10:00:00Z";
  options.tailles = petits_morceaux();
  auto publication = publier(source, serveur_partage().racine(), options);
  if (!publication) throw std::runtime_error("publication: " + publication.error());
  return std::move(*publication);
}

std::string octets(std::size_t taille, std::uint32_t graine) {
  std::string s(taille, '\0');
  // Xorshift started from 0 would give nothing but zeros; adding 1 makes seed 0 start from 1.
  std::uint32_t x = graine * 2654435761u + 1;
  for (char& c : s) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return s;
}

std::string chemin_requete(const Morceau& morceau) { return chemin_morceau(morceau.h); }

Panne panne_reponse(int statut, std::optional<std::string> corps) {
  Panne p;
  p.statut = statut;
  p.corps = std::move(corps);
  return p;
}

std::string compresser(std::string_view donnees) {
  // The bound is a worst-case size, so the frame fits; the string is then cut to the bytes
  // written.
  std::string sortie(ZSTD_compressBound(donnees.size()), '\0');
  const std::size_t n = ZSTD_compress(sortie.data(), sortie.size(), donnees.data(), donnees.size(), 3);
  if (ZSTD_isError(n)) throw std::runtime_error("zstd");
  sortie.resize(n);
  return sortie;
}

}  // namespace lanceur::test
