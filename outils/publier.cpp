// publier SOURCE DESTINATION --version V [--jeu NAME] [--executable PATH]
//         [--niveau N] [--date TEXT] [--manifeste NAME] [--morceaux MIN,AVG,MAX]
// Publishes the game folder SOURCE into the server tree DESTINATION.
#include <fmt/format.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "publication/publication.h"

namespace {

constexpr std::string_view USAGE =
    "usage: publier SOURCE DESTINATION --version V [--jeu NAME] [--executable PATH] [--niveau N]\n"
    "               [--date TEXT] [--manifeste NAME] [--morceaux MIN,AVG,MAX]\n";

// Accepts a text only when all of it is one number that fits in T: from_chars must report no error
// and stop exactly at the end. "12" passes, while "", "12k", " 12" and a value too large for T
// fail.
template <typename T>
bool lire_nombre(std::string_view texte, T& valeur) {
  auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), valeur);
  return erreur == std::errc() && fin == texte.data() + texte.size();
}

// Needs exactly three numbers and writes `tailles` only once all of them have parsed, so a refused
// text leaves the defaults alone. The order MIN, AVG, MAX is taken as given, not compared here.
bool lire_tailles(std::string_view texte, lanceur::TaillesMorceaux& tailles) {
  std::vector<std::size_t> valeurs;
  while (true) {
    // For the last part `virgule` is npos, and substr(0, npos) takes all that is left. A trailing
    // comma leaves an empty part: "1,2," fails on its third part, because lire_nombre refuses "".
    const auto virgule = texte.find(',');
    std::size_t v = 0;
    if (!lire_nombre(texte.substr(0, virgule), v)) return false;
    valeurs.push_back(v);
    if (virgule == std::string_view::npos) break;
    texte.remove_prefix(virgule + 1);
  }
  if (valeurs.size() != 3) return false;
  tailles = {valeurs[0], valeurs[1], valeurs[2]};
  return true;
}

// Exit code 2 means a bad command line; main returns 1 when the publication itself fails.
int refuser(std::string_view raison) {
  fmt::print(stderr, "publier: {}\n{}", raison, USAGE);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> positionnels;
  lanceur::OptionsPublication options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Positional arguments may stand before, between or after the options.
    if (!arg.starts_with("--")) {
      positionnels.push_back(arg);
      continue;
    }
    if (i + 1 >= argc) return refuser(fmt::format("{} needs a value", arg));
    // Advancing `i` here keeps the value from being read again as an argument. It happens before
    // the option's name is checked, so an unknown option in last place is reported as lacking a
    // value.
    const std::string_view valeur = argv[++i];
    if (arg == "--version") {
      options.version = valeur;
    } else if (arg == "--jeu") {
      options.jeu = valeur;
    } else if (arg == "--executable") {
      options.executable = valeur;
    } else if (arg == "--date") {
      options.date = std::string(valeur);
    } else if (arg == "--manifeste") {
      options.nom_manifeste = std::string(valeur);
    } else if (arg == "--niveau") {
      if (!lire_nombre(valeur, options.niveau)) return refuser("--niveau takes a whole number");
    } else if (arg == "--morceaux") {
      if (!lire_tailles(valeur, options.tailles)) return refuser("--morceaux takes MIN,AVG,MAX in bytes");
    } else {
      return refuser(fmt::format("unknown option {}", arg));
    }
  }
  if (positionnels.size() != 2) return refuser("SOURCE and DESTINATION are required");
  // An explicit empty version is refused like a missing one.
  if (options.version.empty()) return refuser("--version is required");

  auto publication = lanceur::publier(positionnels[0], positionnels[1], options);
  if (!publication) {
    fmt::print(stderr, "publier: {}\n", publication.error());
    return 1;
  }
  std::uint64_t taille = 0;
  for (const auto& f : publication->manifeste.fichiers) taille += f.taille;
  fmt::print("{} {}: {} files, {} bytes, new pieces {}, pieces already there {}, manifest {}\n",
             publication->manifeste.jeu, publication->manifeste.version,
             publication->manifeste.fichiers.size(), taille, publication->morceaux_ecrits,
             publication->morceaux_repris, publication->version.manifeste);
  return 0;
}
