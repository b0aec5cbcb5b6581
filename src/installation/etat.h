// The two records the page shows: the full state of the game (`etat`) and the
// quick preview it polls (`apercu`), with their compact JSON writers. Both
// queries only read; neither changes anything on disk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "dossiers/contexte.h"
#include "main/services/resultat.h"

namespace lanceur {

// Field order is the key order of the written form.
struct EtatJeu {
  bool installe = false;  // readable installed copy whose executable is a file
  bool marque = false;    // the marker is a file
  std::optional<std::string> version_locale;
  std::optional<std::string> version_serveur;  // the server manifest's; none when offline
  std::uint64_t a_telecharger = 0;             // sum of `z` over the pieces an install would fetch
  std::uint64_t taille_jeu = 0;                // sum of `taille` over the server manifest
  std::uint64_t besoin = 0;                    // calculer_besoin
  std::optional<std::uint64_t> libre;          // free bytes on the game folder's drive
  std::uint64_t taille_installee = 0;          // taille_dossier when marked, else 0
  bool hors_ligne = false;                     // the server manifest could not be read
  std::string dossier;                         // display text of the game folder
  bool dossier_defaut = false;
  bool jeu_lance = false;
  std::string lanceur;  // VERSION_LANCEUR

  bool operator==(const EtatJeu&) const = default;
};

struct Apercu {
  std::optional<std::string> version_serveur;  // version.json's; none on any failure
  bool jeu_lance = false;

  bool operator==(const Apercu&) const = default;
};

// `jeu_lance_connu`: the caller already knows the game it started still runs
// (then no process scan is made). Fails only when the transfer client can't
// be built (its text) or the server manifest holds a refused path.
Resultat<EtatJeu> calculer_etat(const ContexteDossiers& contexte, bool jeu_lance_connu);

// One short request with the quick client; never fails.
Apercu calculer_apercu(const std::filesystem::path& dossier_jeu, bool jeu_lance_connu);

// Compact JSON, keys in field order, null for an absent text.
std::string serialiser_etat(const EtatJeu& etat);
std::string serialiser_apercu(const Apercu& apercu);

}  // namespace lanceur
