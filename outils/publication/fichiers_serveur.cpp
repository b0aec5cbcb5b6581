/*
 * Puts the news, the multiplayer status and the launcher's installer with its record into the
 * server tree. The texte_ functions only build JSON text, and the functions that write hand their
 * text to ecrire_fichier_atomique, which creates missing folders and renames the file into place.
 * The installer itself is copied directly, before the record that describes it.
 */
#include "publication/fichiers_serveur.h"

#include <fmt/format.h>

#include <system_error>

#include "main/services/empreinte.h"
#include "main/services/json.h"
#include "publication/ecriture_atomique.h"

namespace lanceur {
namespace fs = std::filesystem;

Resultat<void> ecrire_nouvelles(const fs::path& arbre, std::string_view contenu) {
  return ecrire_fichier_atomique(arbre / "nouvelles.json", contenu);
}

std::string texte_statut_multijoueur(const StatutMultijoueur& statut) {
  std::string s = "{";
  // More than one character means that a member already follows the brace. With only 3 players and
  // version "1.0" the text is {"joueurs":3,"version":"1.0"}; with nothing set it is {}.
  auto separer = [&s] {
    if (s.size() > 1) s += ',';
  };
  if (statut.maj) {
    separer();
    s += "\"maj\":" + std::to_string(*statut.maj);
  }
  if (statut.joueurs) {
    separer();
    s += "\"joueurs\":" + std::to_string(*statut.joueurs);
  }
  if (statut.joueurs_max) {
    separer();
    s += "\"joueurs_max\":" + std::to_string(*statut.joueurs_max);
  }
  if (statut.version) {
    separer();
    s += "\"version\":";
    ecrire_chaine_json(s, *statut.version);
  }
  s += '}';
  return s;
}

Resultat<void> ecrire_statut_multijoueur(const fs::path& arbre, const StatutMultijoueur& statut) {
  return ecrire_fichier_atomique(arbre / "serveur.json", texte_statut_multijoueur(statut));
}

std::string texte_version_lanceur(const VersionLanceur& version) {
  std::string s = "{\"version\":";
  ecrire_chaine_json(s, version.version);
  s += ",\"fichier\":";
  ecrire_chaine_json(s, version.fichier);
  s += ",\"sha256\":";
  ecrire_chaine_json(s, version.sha256);
  s += ",\"taille\":" + std::to_string(version.taille) + "}";
  return s;
}

// Measures and hashes the source installer, copies it, and writes the record last, so that an
// error in an earlier step returns before "version.json" is touched.
Resultat<VersionLanceur> publier_lanceur(const fs::path& arbre, const fs::path& installateur,
                                         std::string_view version) {
  std::error_code erreur;
  const auto taille = fs::file_size(installateur, erreur);
  if (erreur) return echec(fmt::format("can't read {}: {}", installateur.string(), erreur.message()));
  auto empreinte = calculer_empreinte_fichier(installateur, [](std::uint64_t) {});
  if (!empreinte) return echec(fmt::format("can't read {}", installateur.string()));
  // Only the last component of the path is kept, as the record and the copy below both use it as a
  // name inside "lanceur".
  VersionLanceur enregistrement{std::string(version), installateur.filename().string(), *empreinte, taille};
  const fs::path dossier = arbre / "lanceur";
  fs::create_directories(dossier, erreur);
  if (erreur) return echec(fmt::format("can't create {}: {}", dossier.string(), erreur.message()));
  // Without overwrite_existing, publishing an installer of the same name again would fail.
  fs::copy_file(installateur, dossier / enregistrement.fichier, fs::copy_options::overwrite_existing, erreur);
  if (erreur) return echec(fmt::format("can't copy {}: {}", installateur.string(), erreur.message()));
  if (auto ecrit = ecrire_fichier_atomique(dossier / "version.json", texte_version_lanceur(enregistrement));
      !ecrit)
    return echec(ecrit.error());
  return enregistrement;
}

}  // namespace lanceur
