// The subcommand table of the test command line.
//
// Adding rows: each group of rows lives in its own file of src/essai that
// defines one of the functions `ajouter_rangs_*` declared below and appends
// its rows to the table with `table.push_back({...})`. The frame
// (essai.cpp) and the table's assembly (sous_commandes.cpp) never change for
// a new row of an existing group. A row is:
//
//   {"nom", ParametreSousCommande::requis,
//    [](const EntreeSousCommande& e) -> Resultat<std::string> { ... }}
//
// - `nom` is compared with argument 1 as exact bytes.
// - The parameter rule: `aucun` (argument 2 is ignored, `e.parametre` may
//   still hold it), `requis` (without argument 2 the frame fails with the
//   usage text before the action runs, so `*e.parametre` is safe),
//   `facultatif` (the action decides what no parameter means).
// - The action gets the folder context (already loaded), the parameter
//   (argument 2, if any), every argument after "--essai", the progress sink
//   (give it to operations that report progress) and the data folder made
//   absolute. It returns the result text printed after "OK", or the error
//   text printed after "ERREUR". A JSON answer is the same text the window's
//   command gets; an empty text when its writer fails.
// - Arguments beyond those a row uses are ignored; `option_copie(e)` tells
//   whether argument 3 is exactly "--copie" (the move's forced copy).
// - A group that needs another room's library: src/essai/CMakeLists.txt
//   already links every room below it that exists.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dossiers/contexte.h"
#include "main/services/progression.h"
#include "main/services/resultat.h"

namespace lanceur {

enum class ParametreSousCommande { aucun, requis, facultatif };

struct EntreeSousCommande {
  const ContexteDossiers& contexte;
  const std::optional<std::string>& parametre;  // argument 2
  const std::vector<std::string>& arguments;    // everything after "--essai"
  SuiviProgression& suivi;
  const std::filesystem::path& dossier;  // argument 0 made absolute
};

using ActionSousCommande = std::function<Resultat<std::string>(const EntreeSousCommande&)>;

struct SousCommande {
  std::string_view nom;
  ParametreSousCommande parametre = ParametreSousCommande::aucun;
  ActionSousCommande action;
};

using TableSousCommandes = std::vector<SousCommande>;

// Argument 3 exists and is exactly "--copie".
bool option_copie(const EntreeSousCommande& entree);

// The groups: etat, apercu, installer, reparer (rangs_installation.cpp);
// dossier, examiner, deplacer, desinstaller (rangs_dossiers.cpp); serveur,
// lanceur, lanceur-telecharger (rangs_en_ligne.cpp).
void ajouter_rangs_installation(TableSousCommandes& table);
void ajouter_rangs_dossiers(TableSousCommandes& table);
void ajouter_rangs_en_ligne(TableSousCommandes& table);

// Every row of every group, built once.
const TableSousCommandes& table_sous_commandes();

// The row named `nom` exactly, or none.
const SousCommande* trouver_sous_commande(std::string_view nom);

}  // namespace lanceur
