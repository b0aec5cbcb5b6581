#include "installation/planification.h"

#include <algorithm>
#include <ranges>
#include <string_view>
#include <system_error>
#include <unordered_set>

#include "installation/chemin_jeu.h"
#include "installation/telechargement.h"
#include "main/services/empreinte.h"
#include "main/services/en_parallele.h"
#include "main/services/somme_bornee.h"
#include "systeme/chemins.h"
#include "systeme/entrees.h"
#include "systeme/faits.h"
#include "systeme/fichiers.h"

namespace lanceur {

namespace fs = std::filesystem;

bool est_fichier_de_taille(const fs::path& chemin, std::uint64_t taille) {
  if (!est_genre(chemin, GenreEntree::Fichier, true)) return false;
  return taille_fichier(chemin) == taille;
}

Resultat<std::vector<std::size_t>> rangs_a_ecrire(const fs::path& dossier_jeu,
                                                  const std::optional<Manifeste>& local,
                                                  const std::vector<Fichier>& fichiers_serveur,
                                                  bool reparer) {
  std::unordered_map<std::string_view, const Fichier*> installes;
  if (local)
    for (const Fichier& f : local->fichiers) installes.insert_or_assign(f.chemin, &f);

  // Paths and presence first, in order: the first refused path ends the
  // listing before any file is read. Joined paths are not kept: a manifest
  // may list hundreds of thousands of files, and a path costs some hundreds
  // of bytes.
  std::vector<std::size_t> presents;
  {
    // A file named as another file's temporary would be truncated by that
    // file's rebuild and then moved onto it: it is refused, in either order.
    // Compared by the system's key of the manifest texts, which lie under one
    // folder: "x.nouveau." is that temporary on Windows.
    std::unordered_set<std::string> temporaires;
    for (const Fichier& f : fichiers_serveur)
      if (joindre_chemin(dossier_jeu, f.chemin)) temporaires.insert(cle_nom_relatif(f.chemin + ".nouveau"));

    // Two texts that the system takes for one name ("a." and "a" on Windows)
    // would write one file twice, and every install would fetch the pieces of
    // one of them again: the second is refused. One text listed twice stays
    // two entries of one file.
    std::unordered_map<std::string, std::string_view> cles;

    for (std::size_t i = 0; i < fichiers_serveur.size(); ++i) {
      const Fichier& f = fichiers_serveur[i];
      auto chemin = joindre_chemin(dossier_jeu, f.chemin);
      if (!chemin) return echec(std::move(chemin.error()));
      std::string cle = cle_nom_relatif(f.chemin);
      if (temporaires.contains(cle)) return echec(choisir(MSG_CHEMIN_REFUSE, f.chemin));
      const auto [premier, nouveau] = cles.try_emplace(std::move(cle), f.chemin);
      if (!nouveau && premier->second != f.chemin) return echec(choisir(MSG_CHEMIN_REFUSE, f.chemin));
      if (est_fichier_de_taille(*chemin, f.taille)) presents.push_back(i);
    }
  }

  // Bytes, not vector<bool>: threads write neighbouring entries.
  std::vector<unsigned char> a_jour(fichiers_serveur.size(), 0);
  if (reparer) {
    // Each file is hashed whole by one thread; the verdicts land by index,
    // so the list keeps the server's order.
    en_parallele(presents.size(), HACHEURS_REPARATION, [&](std::size_t k) {
      const Fichier& f = fichiers_serveur[presents[k]];
      const auto chemin = joindre_chemin(dossier_jeu, f.chemin);
      if (!chemin) return;
      const auto empreinte = calculer_empreinte_fichier(*chemin, [](std::uint64_t) {});
      a_jour[presents[k]] = empreinte && *empreinte == f.sha256;
    });
  } else {
    for (const std::size_t i : presents) {
      const auto trouve = installes.find(fichiers_serveur[i].chemin);
      a_jour[i] = trouve != installes.end() && trouve->second->sha256 == fichiers_serveur[i].sha256;
    }
  }

  std::vector<std::size_t> rangs;
  for (std::size_t i = 0; i < fichiers_serveur.size(); ++i)
    if (!a_jour[i]) rangs.push_back(i);
  return rangs;
}

namespace {

// Calls `telecharger` with each piece of the files `a_ecrire` gives (a range
// of `const Fichier&`) that neither the index nor the cache holds, each hash
// once, in order of first use.
template <typename Fichiers, typename Action>
void pour_chaque_morceau_a_telecharger(const Fichiers& a_ecrire, const IndexMorceaux& index,
                                       const fs::path& dossier_telechargement, Action telecharger) {
  std::unordered_set<std::string_view> vus;
  for (const Fichier& f : a_ecrire) {
    for (const Morceau& m : f.morceaux) {
      if (index.contains(m.h)) continue;
      if (!vus.insert(m.h).second) continue;
      if (existe(chemin_morceau_cache(dossier_telechargement, m))) continue;
      telecharger(m);
    }
  }
}

}  // namespace

Resultat<std::vector<Fichier>> lister_fichiers_a_ecrire(const fs::path& dossier_jeu,
                                                        const std::optional<Manifeste>& local,
                                                        const std::vector<Fichier>& fichiers_serveur,
                                                        bool reparer) {
  auto rangs = rangs_a_ecrire(dossier_jeu, local, fichiers_serveur, reparer);
  if (!rangs) return echec(std::move(rangs.error()));
  std::vector<Fichier> a_ecrire;
  a_ecrire.reserve(rangs->size());
  for (const std::size_t i : *rangs) a_ecrire.push_back(fichiers_serveur[i]);
  return a_ecrire;
}

namespace {

using Empreintes = std::unordered_set<std::string_view>;

// The index, of every piece or of those in `voulus` only.
IndexMorceaux indexer(const fs::path& dossier_jeu, const std::optional<Manifeste>& local,
                      const Manifeste& serveur, const Empreintes* voulus) {
  std::unordered_map<std::string_view, std::string_view> empreintes_locales;
  if (local)
    for (const Fichier& f : local->fichiers) empreintes_locales.insert_or_assign(f.chemin, f.sha256);

  IndexMorceaux index;
  const auto voulu = [&](const Morceau& m) { return voulus == nullptr || voulus->contains(m.h); };
  const auto indexer_fichier = [&](const Fichier& f) {
    // Neither joined nor measured when it holds nothing wanted.
    if (std::ranges::none_of(f.morceaux, voulu)) return;
    auto chemin = joindre_chemin(dossier_jeu, f.chemin);
    if (!chemin || !est_fichier_de_taille(*chemin, f.taille)) return;
    std::uint64_t decalage = 0;
    for (const Morceau& m : f.morceaux) {
      if (voulu(m)) index.try_emplace(m.h, MorceauLocal{*chemin, decalage, m.t});
      decalage += m.t;
    }
  };

  if (local)
    for (const Fichier& f : local->fichiers) indexer_fichier(f);
  for (const Fichier& f : serveur.fichiers) {
    if (!empreintes_locales.empty()) {
      const auto trouve = empreintes_locales.find(f.chemin);
      if (trouve != empreintes_locales.end() && trouve->second != f.sha256) continue;
    }
    indexer_fichier(f);
  }
  return index;
}

template <typename Fichiers>
Empreintes empreintes_de(const Fichiers& fichiers) {
  Empreintes voulus;
  for (const Fichier& f : fichiers)
    for (const Morceau& m : f.morceaux) voulus.insert(m.h);
  return voulus;
}

}  // namespace

IndexMorceaux indexer_morceaux_locaux(const fs::path& dossier_jeu, const std::optional<Manifeste>& local,
                                      const Manifeste& serveur) {
  return indexer(dossier_jeu, local, serveur, nullptr);
}

IndexMorceaux indexer_morceaux_locaux(const fs::path& dossier_jeu, const std::optional<Manifeste>& local,
                                      const Manifeste& serveur, const std::vector<Fichier>& a_ecrire) {
  if (a_ecrire.empty()) return {};
  const Empreintes voulus = empreintes_de(a_ecrire);
  return indexer(dossier_jeu, local, serveur, &voulus);
}

IndexMorceaux indexer_morceaux_des_rangs(const fs::path& dossier_jeu, const std::optional<Manifeste>& local,
                                         const Manifeste& serveur, const std::vector<std::size_t>& rangs) {
  if (rangs.empty()) return {};
  const Empreintes voulus = empreintes_de(
      rangs | std::views::transform([&](std::size_t i) -> const Fichier& { return serveur.fichiers[i]; }));
  return indexer(dossier_jeu, local, serveur, &voulus);
}

std::vector<Morceau> lister_morceaux_a_telecharger(const std::vector<Fichier>& a_ecrire,
                                                   const IndexMorceaux& index,
                                                   const fs::path& dossier_telechargement) {
  std::vector<Morceau> a_telecharger;
  pour_chaque_morceau_a_telecharger(a_ecrire, index, dossier_telechargement,
                                    [&](const Morceau& m) { a_telecharger.push_back(m); });
  return a_telecharger;
}

std::uint64_t taille_a_telecharger(const std::vector<Morceau>& morceaux) {
  std::uint64_t somme = 0;
  for (const Morceau& m : morceaux) somme = somme_bornee(somme, m.z);
  return somme;
}

// Full file sizes are counted because the new files sit beside the old ones and the cache until
// the swap. Downloads of 30 and 20 with files of 100 and 50 need 200 plus MARGE_ESPACE; with
// nothing to write, even the margin is dropped.
std::uint64_t calculer_besoin(const std::vector<Fichier>& a_ecrire,
                              const std::vector<Morceau>& a_telecharger) {
  if (a_ecrire.empty()) return 0;
  std::uint64_t besoin = taille_a_telecharger(a_telecharger);
  for (const Fichier& f : a_ecrire) besoin = somme_bornee(besoin, f.taille);
  return somme_bornee(besoin, MARGE_ESPACE);
}

Resultat<Besoins> evaluer_besoins(const fs::path& dossier_jeu, const std::optional<Manifeste>& local,
                                  const Manifeste& serveur, const fs::path& dossier_telechargement) {
  const auto rangs = rangs_a_ecrire(dossier_jeu, local, serveur.fichiers, false);
  if (!rangs) return echec(rangs.error());
  Besoins besoins;
  if (rangs->empty()) return besoins;
  const auto a_ecrire =
      *rangs | std::views::transform([&](std::size_t i) -> const Fichier& { return serveur.fichiers[i]; });
  const Empreintes voulus = empreintes_de(a_ecrire);
  const IndexMorceaux index = indexer(dossier_jeu, local, serveur, &voulus);
  pour_chaque_morceau_a_telecharger(a_ecrire, index, dossier_telechargement, [&](const Morceau& m) {
    besoins.a_telecharger = somme_bornee(besoins.a_telecharger, m.z);
  });
  besoins.besoin = besoins.a_telecharger;
  for (const Fichier& f : a_ecrire) besoins.besoin = somme_bornee(besoins.besoin, f.taille);
  besoins.besoin = somme_bornee(besoins.besoin, MARGE_ESPACE);
  return besoins;
}

}  // namespace lanceur
