#include "installation/chemin_jeu.h"

#include "main/services/langue.h"

namespace lanceur {

namespace {

constexpr Paire MSG_CHEMIN_REFUSE{"path refused: {}", "chemin refusé : {}"};

}  // namespace

Resultat<std::filesystem::path> joindre_chemin(const std::filesystem::path& base, std::string_view chemin) {
  const auto refus = [&] { return echec(choisir(MSG_CHEMIN_REFUSE, chemin)); };
  if (chemin.empty() || chemin.front() == '/') return refus();
  // A NUL byte would cut the path short at the system call, so the file
  // opened would not be the one named.
  if (chemin.find_first_of(std::string_view("\\:\0", 3)) != std::string_view::npos) return refus();

  std::filesystem::path resultat = base;
  std::size_t debut = 0;
  for (;;) {
    const std::size_t fin = chemin.find('/', debut);
    const std::string_view partie = chemin.substr(debut, fin == std::string_view::npos ? fin : fin - debut);
    if (partie.empty() || partie == "." || partie == "..") return refus();
    resultat /= std::filesystem::path(std::string(partie));
    if (fin == std::string_view::npos) return resultat;
    debut = fin + 1;
  }
}

}  // namespace lanceur
