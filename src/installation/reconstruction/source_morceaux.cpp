#include "installation/reconstruction/source_morceaux.h"

#include <span>
#include <utility>

#include "installation/decodage_zstd.h"
#include "main/services/empreinte.h"
#include "main/services/erreurs.h"
#include "main/services/langue.h"
#include "systeme/entrees.h"
#include "systeme/fichiers.h"
#include "systeme/flux_fichier.h"

namespace lanceur {

namespace {

constexpr Paire MSG_MORCEAU_INTROUVABLE{"a piece of the game can't be found",
                                        "un morceau du jeu reste introuvable"};

// The most reads of a piece's cached copy, with one download between the two.
constexpr int TOURS_LECTURE_MORCEAU = 2;

namespace fs = std::filesystem;

std::optional<std::string> depuis_index(const IndexMorceaux& index, const Morceau& morceau) {
  const auto trouve = index.find(morceau.h);
  if (trouve == index.end()) return std::nullopt;
  const MorceauLocal& local = trouve->second;
  // The size first, so that a manifest's absurd length never becomes an
  // allocation.
  const auto taille = taille_fichier(local.fichier);
  if (!taille || local.decalage > *taille || local.longueur > *taille - local.decalage) return std::nullopt;

  // Only a regular file is opened: a pipe put in its place can't block.
  auto fichier = FichierLecture::ouvrir(local.fichier);
  if (!fichier || fichier->aller_a(local.decalage)) return std::nullopt;
  std::string octets(local.longueur, '\0');
  for (std::size_t lu = 0; lu < octets.size();) {
    const auto n = fichier->lire(std::as_writable_bytes(std::span(octets)).subspan(lu));
    if (!n || *n == 0) return std::nullopt;
    lu += *n;
  }
  if (calculer_empreinte(octets) != morceau.h) return std::nullopt;
  return octets;
}

std::optional<std::string> depuis_cache(const fs::path& cache, const Morceau& morceau, bool effacer_abime) {
  const fs::path chemin = chemin_morceau_cache(cache, morceau);
  // Bounded as its download was: a `z` a little short never rejects a piece
  // that arrived whole.
  const auto compresse = lire_fichier_entier(chemin, plafond_corps_morceau(morceau));
  if (compresse) {
    auto decode = decoder_zstd(*compresse, morceau.t);
    if (decode && calculer_empreinte(*decode) == morceau.h) return std::move(*decode);
  } else if (compresse.error() != std::errc::file_too_large) {
    return std::nullopt;  // unreadable, or not a regular file (never opened): left in place
  }
  // Damaged, or longer than any body of the piece can be: fetched again.
  if (effacer_abime) (void)supprimer_entree(chemin);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> SourceMorceaux::anticiper(const Morceau& morceau) const {
  if (auto octets = depuis_index(index_, morceau)) return octets;
  return depuis_cache(cache_, morceau, false);
}

Resultat<std::string> SourceMorceaux::obtenir(const Morceau& morceau) const {
  if (auto octets = depuis_index(index_, morceau)) return std::move(*octets);
  for (int tour = 0; tour < TOURS_LECTURE_MORCEAU; ++tour) {
    if (tour > 0) {
      std::error_code ec;
      ec = creer_dossiers(cache_);
      if (ec) return echec(texte_erreur(ec));
      if (auto r = telecharger_morceau(client_, morceau, cache_, attente_); !r)
        return echec(std::move(r.error()));
    }
    if (auto octets = depuis_cache(cache_, morceau, true)) return std::move(*octets);
  }
  return echec(choisir(MSG_MORCEAU_INTROUVABLE));
}

}  // namespace lanceur
