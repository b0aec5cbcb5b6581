// Installing, updating and repairing the game in the folder of a context:
// checks, planning and the free-space check, the folder made ready, the
// download phase, every file to write rebuilt beside the old one as
// "<file>.nouveau" and checked against its SHA-256, the swap, the removal of
// the files the new manifest no longer lists, the installed-manifest copy and
// the removal of the piece cache. Returns the installed manifest's version.
//
// One writer rebuilds the files in their order. A few threads read the
// pieces ahead of it from the index or the cache (lecture_anticipee.h); a
// few more write the files behind it while others read each one back as it
// grows to check its digest, several files at once (ecriture_en_fond.h).
// The readers and the writes hold a fixed amount of bytes, each download
// worker one piece: memory does not grow with the game's size.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "dossiers/contexte.h"
#include "installation/telechargement.h"
#include "main/services/langue.h"
#include "main/services/progression.h"
#include "main/services/resultat.h"

namespace lanceur {

// The most reads of a piece's cached copy during the rebuild, with one
// download between the two.
inline constexpr int TOURS_LECTURE_MORCEAU = 2;

// Threads that read pieces ahead of the rebuild's writer, and threads that
// write the rebuilt files and check them behind it.
inline constexpr int LECTEURS_ANTICIPES = 6;
inline constexpr int FILS_ECRITURE = 4;

// A rebuilt file waiting for the swap.
struct FichierAssemble {
  std::string chemin;                // the manifest path
  std::filesystem::path temporaire;  // its "<file>.nouveau"
};

// Also the refusal of the install command while the launched game runs.
inline constexpr Paire MSG_FERMER_LE_JEU{"Close the game to update it.",
                                         "Ferme le jeu pour le mettre à jour."};

// "a game file is locked: close the game and try again"; the error itself is
// not shown.
std::string message_fichier_bloque();
// "can't replace the file ({})" with the short text of the file error.
std::string message_remplacement_impossible(const std::error_code& erreur);
// The error's own text, unworded.
std::string message_erreur_io(const std::error_code& erreur);

// `attente` is how download workers pause between attempts (2, 4, 6 s).
// `lecteurs` is the number of threads that read pieces ahead of the rebuild's
// writer; with 0 the writer does everything alone, with no thread beside it.
// The outcome does not depend on it.
Resultat<std::string> installer_jeu(const ContexteDossiers& contexte, SuiviProgression& suivi, bool reparer,
                                    const Attente& attente = attendre_vraiment,
                                    int lecteurs = LECTEURS_ANTICIPES);

}  // namespace lanceur
