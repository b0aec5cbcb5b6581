// The news value written back compactly: a second pass changes nothing and
// the text is JSON.
#include <nlohmann/json.hpp>

#include "commun.h"
#include "nouvelles/nouvelles.h"

using namespace lanceur;
using lanceur::fuzz::verifier;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  const auto ecrit = reecrire_json(fuzz::texte(donnees, taille));
  if (!ecrit) return 0;
  verifier(nlohmann::json::accept(*ecrit), "the news written back is JSON");
  const auto encore = reecrire_json(*ecrit);
  verifier(encore && *encore == *ecrit, "writing back is stable");
  return 0;
}
