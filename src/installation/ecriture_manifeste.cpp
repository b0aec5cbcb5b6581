#include "installation/ecriture_manifeste.h"

#include <fmt/format.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "main/services/json.h"

namespace lanceur {
namespace {

// The written form goes through one of these twice: first counting, then
// into a text of exactly that size. A manifest of many files makes a text of
// tens of MiB, which growing by doubling, or by joining the texts of each
// file, would hold two or three times over.
class Compte {
 public:
  void brut(std::string_view octets) { taille_ += octets.size(); }
  void chaine(std::string_view valeur) {
    echappee_.clear();
    ecrire_chaine_json(echappee_, valeur);
    taille_ += echappee_.size();
  }
  void nombre(std::uint64_t valeur) { taille_ += fmt::formatted_size("{}", valeur); }
  std::size_t taille() const { return taille_; }

 private:
  std::size_t taille_ = 0;
  std::string echappee_;
};

class Texte {
 public:
  explicit Texte(std::size_t taille) { texte_.reserve(taille); }
  void brut(std::string_view octets) { texte_ += octets; }
  void chaine(std::string_view valeur) { ecrire_chaine_json(texte_, valeur); }
  void nombre(std::uint64_t valeur) { fmt::format_to(std::back_inserter(texte_), "{}", valeur); }
  std::string fini() { return std::move(texte_); }

 private:
  std::string texte_;
};

// Keys are plain ASCII: written as they are, they are what
// `ecrire_chaine_json` would write.
template <typename Sortie>
void ecrire(Sortie& s, const Manifeste& m) {
  s.brut(R"({"jeu":)");
  s.chaine(m.jeu);
  s.brut(R"(,"version":)");
  s.chaine(m.version);
  s.brut(R"(,"date":)");
  s.chaine(m.date);
  s.brut(R"(,"executable":)");
  s.chaine(m.executable);
  s.brut(R"(,"fichiers":[)");
  for (std::size_t i = 0; i < m.fichiers.size(); ++i) {
    const Fichier& f = m.fichiers[i];
    s.brut(i == 0 ? R"({"chemin":)" : R"(,{"chemin":)");
    s.chaine(f.chemin);
    s.brut(R"(,"taille":)");
    s.nombre(f.taille);
    s.brut(R"(,"sha256":)");
    s.chaine(f.sha256);
    s.brut(R"(,"morceaux":[)");
    for (std::size_t k = 0; k < f.morceaux.size(); ++k) {
      const Morceau& p = f.morceaux[k];
      s.brut(k == 0 ? R"({"h":)" : R"(,{"h":)");
      s.chaine(p.h);
      s.brut(R"(,"t":)");
      s.nombre(p.t);
      s.brut(R"(,"z":)");
      s.nombre(p.z);
      s.brut("}");
    }
    s.brut("]}");
  }
  s.brut("]}");
}

}  // namespace

std::string serialiser_manifeste(const Manifeste& manifeste) {
  Compte compte;
  ecrire(compte, manifeste);
  Texte texte(compte.taille());
  ecrire(texte, manifeste);
  return texte.fini();
}

std::filesystem::path chemin_json_nouveau(const std::filesystem::path& chemin) {
  std::filesystem::path p = chemin;
  // Works on a copy and replaces only the last extension; a name without one, such as "jeu",
  // becomes "jeu.json.nouveau".
  p.replace_extension("json.nouveau");
  return p;
}

}  // namespace lanceur
