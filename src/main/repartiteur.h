// The road of one command from the page's invocation to its answer: the
// fifteen commands by exact name, the argument reading, the busy flag that
// keeps the five long operations apart, the body on a worker of its own and
// the answer. The dispatcher never waits for a body.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "main/hote/hote.h"
#include "main/invocation.h"
#include "main/services/resultat.h"

namespace lanceur {

// A body bound to its argument value: runs it and writes its answer as
// compact JSON text, or gives its error text.
using Travail = std::move_only_function<Resultat<std::string>(const Poignee&)>;

struct Commande {
  std::string_view nom;
  bool gardee;       // claims EnCours
  bool sur_fenetre;  // answered on the window's thread by the dispatcher itself
  // Reads the command's argument from the arguments JSON text: the argument
  // error, or the work to run.
  Resultat<Travail> (*preparer)(std::string_view arguments);
};

extern const std::array<Commande, 15> COMMANDES;

// The command of that exact name (case, spaces and hyphens count), or null.
const Commande* trouver_commande(std::string_view nom);

// Called on the window's thread for every invocation the shell doesn't answer
// itself. Unknown name: false, and the invocation is left untouched for the
// shell to reject with texte_commande_introuvable. Otherwise true: the
// invocation has been taken over and will be answered exactly once.
bool repartir_commande(AppelCommande& invocation);

// "Command {} not found".
std::string texte_commande_introuvable(std::string_view nom);

// The error answer of a body that threw instead of returning.
std::string texte_fin_anormale(std::string_view commande, const char* message);

}  // namespace lanceur
