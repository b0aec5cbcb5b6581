// Version comparison: the input is two versions separated by LF.
#include "commun.h"
#include "mise_a_jour/version_lanceur.h"

using namespace lanceur;
using lanceur::fuzz::verifier;

// Input without LF leaves the second version empty, so splitting must give at least one number
// even for empty text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  const auto [a, b] = fuzz::couper(fuzz::texte(donnees, taille));
  verifier(!decouper_version(a).empty(), "a version has numbers");
  verifier(!decouper_version(b).empty(), "a version has numbers");
  const bool plus = version_plus_recente(a, b);
  const bool moins = version_plus_recente(b, a);
  // Both may be false, as for equal versions; only two true answers break the order.
  verifier(!(plus && moins), "newer is one way only");
  verifier(!version_plus_recente(a, a), "a version is not newer than itself");
  (void)a_caractere_interdit(a);
  return 0;
}
