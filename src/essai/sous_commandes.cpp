/*
 * Assembles the subcommand table on first use and finds its rows by name.
 */
#include "essai/sous_commandes.h"

namespace lanceur {

bool option_copie(const EntreeSousCommande& entree) {
  return entree.arguments.size() > 3 && entree.arguments[3] == "--copie";
}

const TableSousCommandes& table_sous_commandes() {
  static const TableSousCommandes table = [] {
    TableSousCommandes t;
    ajouter_rangs_installation(t);
    ajouter_rangs_dossiers(t);
    ajouter_rangs_en_ligne(t);
    return t;
  }();
  return table;
}

const SousCommande* trouver_sous_commande(std::string_view nom) {
  // The pointer returned stays valid because the table is static and const; with duplicate names
  // the earlier row wins.
  for (const SousCommande& rang : table_sous_commandes())
    if (rang.nom == nom) return &rang;
  return nullptr;
}

}  // namespace lanceur
