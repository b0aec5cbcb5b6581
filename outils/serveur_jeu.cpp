// serveur-jeu RACINE [--port N] [--fin-entree] [--panne CHEMIN=STATUT]...
//             [--echecs CHEMIN=N]... [--delai CHEMIN=MS]...
// Serves the server tree RACINE on 127.0.0.1. Prints "PORT <n>" on one line
// once it accepts connections, then serves until it is killed or, with
// --fin-entree, until its standard input closes (a script that starts it in
// the background without that option keeps it running whatever its stdin is);
// then it prints "REQUETES <requests> CONNEXIONS <connections>".
// CHEMIN is a path as the server's fault keys take it ("version.json",
// "morceaux/*"); --panne answers STATUT, --echecs answers 503 to the first N
// requests, --delai waits MS milliseconds before the head.
#include <fmt/format.h>

#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "serveur/serveur_jeu_test.h"

namespace {

constexpr std::string_view USAGE =
    "usage: serveur-jeu RACINE [--port N] [--fin-entree] [--panne CHEMIN=STATUT]... [--echecs CHEMIN=N]...\n"
    "                   [--delai CHEMIN=MS]...\n";

template <typename T>
bool lire_nombre(std::string_view texte, T& valeur) {
  auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), valeur);
  return erreur == std::errc() && fin == texte.data() + texte.size();
}

int refuser(std::string_view raison) {
  fmt::print(stderr, "serveur-jeu: {}\n{}", raison, USAGE);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string racine;
  lanceur::OptionsServeur options;
  bool fin_entree = false;
  std::map<std::string, lanceur::Panne> pannes;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--fin-entree") {
      fin_entree = true;
      continue;
    }
    if (!arg.starts_with("--")) {
      if (!racine.empty()) return refuser("only one RACINE");
      racine = arg;
      continue;
    }
    if (i + 1 >= argc) return refuser(fmt::format("{} needs a value", arg));
    const std::string_view valeur = argv[++i];
    if (arg == "--port") {
      if (!lire_nombre(valeur, options.port)) return refuser("--port takes a port number");
      continue;
    }
    const auto egal = valeur.rfind('=');
    if (egal == std::string_view::npos) return refuser(fmt::format("{} takes CHEMIN=VALUE", arg));
    const std::string chemin(valeur.substr(0, egal));
    const std::string_view nombre = valeur.substr(egal + 1);
    lanceur::Panne& panne = pannes[chemin];
    if (arg == "--panne") {
      int statut = 0;
      if (!lire_nombre(nombre, statut) || statut < 100 || statut > 999)
        return refuser("STATUT is 100 to 999");
      panne.statut = statut;
    } else if (arg == "--echecs") {
      if (!lire_nombre(nombre, panne.echecs)) return refuser("--echecs takes CHEMIN=N");
    } else if (arg == "--delai") {
      long ms = 0;
      if (!lire_nombre(nombre, ms)) return refuser("--delai takes CHEMIN=MS");
      panne.delai_entete = std::chrono::milliseconds(ms);
    } else {
      return refuser(fmt::format("unknown option {}", arg));
    }
  }
  if (racine.empty()) return refuser("RACINE is required");

  auto serveur = lanceur::ServeurJeuTest::demarrer(racine, options);
  if (!serveur) {
    fmt::print(stderr, "serveur-jeu: {}\n", serveur.error());
    return 1;
  }
  for (const auto& [chemin, panne] : pannes) (*serveur)->regler_panne(chemin, panne);
  fmt::print("PORT {}\n", (*serveur)->port());
  std::fflush(stdout);

  if (fin_entree) {
    std::string ligne;
    while (std::getline(std::cin, ligne)) {
    }
    fmt::print("REQUETES {} CONNEXIONS {}\n", (*serveur)->requetes_totales(), (*serveur)->connexions());
    return 0;
  }
  std::mutex mutex;
  std::condition_variable jamais;
  std::unique_lock verrou(mutex);
  jamais.wait(verrou, [] { return false; });
  return 0;
}
