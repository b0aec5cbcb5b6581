#include "installation/planification.h"

#include <limits>
#include <string_view>
#include <system_error>
#include <unordered_set>

#include "installation/chemin_jeu.h"
#include "installation/telechargement.h"
#include "main/services/empreinte.h"
#include "main/services/somme_bornee.h"
#include "systeme/entrees.h"

namespace lanceur {

namespace fs = std::filesystem;

bool fichier_present(const fs::path& chemin, std::uint64_t taille) {
  if (!est_genre(chemin, GenreEntree::Fichier, true)) return false;
  std::error_code erreur;
  const std::uintmax_t reelle = fs::file_size(chemin, erreur);
  return !erreur && reelle == taille;
}

Resultat<std::vector<Fichier>> lister_fichiers_a_ecrire(const fs::path& dossier_jeu,
                                                        const std::optional<Manifeste>& local,
                                                        const std::vector<Fichier>& fichiers_serveur,
                                                        bool reparer) {
  std::unordered_map<std::string_view, const Fichier*> installes;
  if (local)
    for (const Fichier& f : local->fichiers) installes.insert_or_assign(f.chemin, &f);

  std::vector<Fichier> a_ecrire;
  for (const Fichier& f : fichiers_serveur) {
    auto chemin = joindre_chemin(dossier_jeu, f.chemin);
    if (!chemin) return echec(std::move(chemin.error()));

    bool a_jour = false;
    if (fichier_present(*chemin, f.taille)) {
      if (reparer) {
        const auto empreinte = calculer_empreinte_fichier(*chemin, [](std::uint64_t) {});
        a_jour = empreinte && *empreinte == f.sha256;
      } else {
        const auto trouve = installes.find(f.chemin);
        a_jour = trouve != installes.end() && trouve->second->sha256 == f.sha256;
      }
    }
    if (!a_jour) a_ecrire.push_back(f);
  }
  return a_ecrire;
}

IndexMorceaux indexer_morceaux_locaux(const fs::path& dossier_jeu, const std::optional<Manifeste>& local,
                                      const Manifeste& serveur) {
  std::unordered_map<std::string_view, std::string_view> empreintes_locales;
  if (local)
    for (const Fichier& f : local->fichiers) empreintes_locales.insert_or_assign(f.chemin, f.sha256);

  IndexMorceaux index;
  const auto indexer = [&](const Fichier& f) {
    auto chemin = joindre_chemin(dossier_jeu, f.chemin);
    if (!chemin || !fichier_present(*chemin, f.taille)) return;
    std::uint64_t decalage = 0;
    for (const Morceau& m : f.morceaux) {
      index.try_emplace(m.h, MorceauLocal{*chemin, decalage, m.t});
      decalage += m.t;
    }
  };

  if (local)
    for (const Fichier& f : local->fichiers) indexer(f);
  for (const Fichier& f : serveur.fichiers) {
    if (!empreintes_locales.empty()) {
      const auto trouve = empreintes_locales.find(f.chemin);
      if (trouve != empreintes_locales.end() && trouve->second != f.sha256) continue;
    }
    indexer(f);
  }
  return index;
}

std::vector<Morceau> lister_morceaux_a_telecharger(const std::vector<Fichier>& a_ecrire,
                                                   const IndexMorceaux& index,
                                                   const fs::path& dossier_telechargement) {
  std::unordered_set<std::string_view> vus;
  std::vector<Morceau> a_telecharger;
  for (const Fichier& f : a_ecrire) {
    for (const Morceau& m : f.morceaux) {
      if (index.contains(m.h)) continue;
      if (!vus.insert(m.h).second) continue;
      if (existe(chemin_morceau_cache(dossier_telechargement, m))) continue;
      a_telecharger.push_back(m);
    }
  }
  return a_telecharger;
}

std::uint64_t taille_a_telecharger(const std::vector<Morceau>& morceaux) {
  std::uint64_t somme = 0;
  for (const Morceau& m : morceaux) somme = somme_bornee(somme, m.z);
  return somme;
}

std::uint64_t calculer_besoin(const std::vector<Fichier>& a_ecrire,
                              const std::vector<Morceau>& a_telecharger) {
  if (a_ecrire.empty()) return 0;
  std::uint64_t besoin = taille_a_telecharger(a_telecharger);
  for (const Fichier& f : a_ecrire) besoin = somme_bornee(besoin, f.taille);
  return somme_bornee(besoin, MARGE_ESPACE);
}

}  // namespace lanceur
