// The folder context every operation starts from, the one-key settings file
// "config.json" and the marker texts. A context is built afresh for each
// command; nothing is cached between commands.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "main/services/resultat.h"

namespace lanceur {

struct ContexteDossiers {
  std::filesystem::path donnees;                 // the launcher's data folder
  std::filesystem::path dossier_jeu;             // the game folder
  std::filesystem::path manifeste_local;         // dossier_jeu / "lanceur-version.json"
  std::filesystem::path dossier_telechargement;  // dossier_jeu / "lanceur-telechargement"
  std::filesystem::path marqueur;                // dossier_jeu / "lanceur-nuvolane.txt"
  bool dossier_defaut = false;                   // dossier_jeu is donnees / "jeu"
};

inline constexpr std::string_view NOM_REGLAGE = "config.json";
inline constexpr std::string_view NOM_REGLAGE_NOUVEAU = "config.json.nouveau";
inline constexpr std::string_view NOM_DOSSIER_DEFAUT = "jeu";
inline constexpr std::string_view NOM_MANIFESTE_LOCAL = "lanceur-version.json";
inline constexpr std::string_view NOM_TELECHARGEMENT = "lanceur-telechargement";
inline constexpr std::string_view NOM_MARQUEUR = "lanceur-nuvolane.txt";
inline constexpr std::string_view NOM_COPIE_EN_COURS = "lanceur-copie-en-cours.txt";
inline constexpr std::string_view ANCIEN_MANIFESTE = "version-installee.json";
inline constexpr std::string_view ANCIEN_TELECHARGEMENT = "telechargement";

inline constexpr std::string_view TEXTE_MARQUEUR =
    "Ce dossier a été créé par le lanceur de Cloudmere : il contient le jeu.\r\n"
    "Pour le déplacer ou le désinstaller, passe par le menu Outils du lanceur.\r\n";
inline constexpr std::string_view TEXTE_COPIE_EN_COURS =
    "Copie du jeu en cours par le lanceur de Cloudmere.\r\n";

// The record of "config.json": the game folder the player chose, if any.
struct Reglage {
  std::optional<std::string> dossier_jeu;
};

ContexteDossiers construire_contexte(const std::filesystem::path& donnees,
                                     const std::filesystem::path& dossier_jeu, bool dossier_defaut);

// Never fails: any problem with "config.json" gives the default folder, which
// then receives the old-layout upkeep and its marker when it exists.
ContexteDossiers charger_dossiers(const std::filesystem::path& donnees);

// Writes "config.json.nouveau" then renames it over "config.json"; no folder
// means the default one. On failure the previous file is untouched.
Resultat<void> enregistrer_reglage(const std::filesystem::path& donnees,
                                   const std::optional<std::filesystem::path>& dossier_jeu);

// `donnees` is the launcher's data folder as the window shell's path
// resolver gave it: "folder not found: {}" with the resolver's text when it
// failed, else charger_dossiers.
Resultat<ContexteDossiers> charger_contexte_application(const Resultat<std::filesystem::path>& donnees);

}  // namespace lanceur
