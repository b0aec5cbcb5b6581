// A small game published on a test game server on 127.0.0.1, and what the
// end-to-end tests check on a game folder after running the real launcher.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "essai/essai_commun.h"
#include "publication/publication.h"
#include "serveur/serveur_jeu_test.h"
#include "support/dossier_temporaire.h"

namespace lanceur::test {

// "PROGRESSION <etape> <fait> / <total>".
std::string progression(std::string_view etape, std::uint64_t fait, std::uint64_t total);

// The lines of an install or repair (`reparer`) of `version` from `serveur`:
// the forced reports exactly, any unforced "telechargement" and "assemblage"
// reports in their place with growing counts within `z` compressed and `t`
// plain bytes, then "OK <version> (<seconds> s)".
::testing::AssertionResult suite_installation(const std::vector<std::string>& lignes,
                                              const std::string& serveur, bool reparer, std::uint64_t z,
                                              std::uint64_t t, std::string_view version = "1.0");

// The JSON text of an "OK <json> (<seconds> s)" last line, or why it is not.
std::string resultat_json(const ResultatProcessus& r);

// Free space varies from run to run: its value is replaced by "L".
std::string sans_libre(const std::string& json);

// Deterministic bytes: the same seed always gives the same game.
std::string octets_pseudo_aleatoires(std::uint64_t graine, std::size_t taille);

// Writes the sample game's files under `dossier`: a program, a large data
// file whose second half repeats its first (shared pieces), a small text and
// an empty file. `graine` changes the content, not the layout.
void generer_jeu(const std::filesystem::path& dossier, std::uint64_t graine);

class JeuPublie {
 public:
  // Publishes version `version` of the game made from `graine` and starts
  // the server on it.
  explicit JeuPublie(std::string version = "1.0", std::uint64_t graine = 1);

  // Publishes another version into the same tree (shared pieces are kept).
  void publier(std::string version, std::uint64_t graine);
  // Publishes the source folder as it is now, after the test changed it.
  void publier_source(std::string version);

  const std::filesystem::path& source() const { return source_; }
  const std::filesystem::path& arbre() const { return arbre_; }
  const std::filesystem::path& donnees() const { return donnees_; }
  std::filesystem::path dossier_jeu() const { return donnees_ / "jeu"; }
  const Manifeste& manifeste() const { return publication_.manifeste; }
  ServeurJeuTest& serveur() { return *serveur_; }
  std::string adresse() const { return adresse_; }

  // `lanceur --essai <donnees> arguments...` against this server.
  ResultatProcessus lancer(std::vector<std::string> arguments, OptionsProcessus options = {});

  // Sum of `taille` over the files, of `z` over the distinct pieces.
  std::uint64_t taille_jeu() const;
  std::uint64_t z_distincts() const;
  std::set<std::string> hachages() const;
  // Server path of a piece: "morceaux/ab/ab....zst".
  static std::string chemin_serveur(const std::string& h);

  // The game folder holds exactly the published files, byte for byte, the
  // marker and the installed copy, and nothing half-made: no ".nouveau", no
  // ".part", no piece cache.
  ::testing::AssertionResult jeu_complet() const;
  // Every file under a manifest name is absent, or whole with the published
  // content or with its content in `anciens` (manifest path -> bytes).
  ::testing::AssertionResult aucun_fichier_partiel(
      const std::map<std::string, std::string>& anciens = {}) const;
  // The pieces of the cache folder ("<h>.zst"), split by whether the file is
  // exactly the server's piece.
  struct Cache {
    std::set<std::string> intacts;
    std::set<std::string> autres;
  };
  Cache morceaux_en_cache() const;
  // Every published file's content, by manifest path.
  std::map<std::string, std::string> contenus() const;

 private:
  DossierTemporaire racine_{"lanceur-essai"};
  std::filesystem::path source_, arbre_, donnees_;
  Publication publication_;
  std::unique_ptr<ServeurJeuTest> serveur_;
  std::string adresse_;
};

}  // namespace lanceur::test
