/*
 * Maps the JSON of the version file and of the manifest onto their structs, and reads the
 * installed manifest copy back from disk. Each description ties a key to a member, and the
 * manifest's nests the file's, which nests the piece's. Text that can't be read this way gives an
 * empty optional rather than an error.
 */
#include "installation/lecture_manifeste.h"

#include "systeme/fichiers.h"

namespace lanceur {

const DescriptionJson<VersionServeur>& description_version_serveur() {
  // Built once, on the first call, and thread-safe as a local static; the returned reference stays
  // valid for later calls.
  static const auto d = DescriptionJson<VersionServeur>()
                            .texte("version", &VersionServeur::version)
                            .texte("manifeste", &VersionServeur::manifeste);
  return d;
}

const DescriptionJson<Morceau>& description_morceau() {
  static const auto d =
      DescriptionJson<Morceau>().texte("h", &Morceau::h).entier("t", &Morceau::t).entier("z", &Morceau::z);
  return d;
}

const DescriptionJson<Fichier>& description_fichier() {
  // Calling description_morceau() here builds the nested description first, whatever the order of
  // use.
  static const auto d = DescriptionJson<Fichier>()
                            .texte("chemin", &Fichier::chemin)
                            .entier("taille", &Fichier::taille)
                            .texte("sha256", &Fichier::sha256)
                            .liste("morceaux", &Fichier::morceaux, description_morceau());
  return d;
}

const DescriptionJson<Manifeste>& description_manifeste() {
  static const auto d = DescriptionJson<Manifeste>()
                            .texte("jeu", &Manifeste::jeu)
                            .texte("version", &Manifeste::version)
                            .texte("date", &Manifeste::date)
                            .texte("executable", &Manifeste::executable)
                            .liste("fichiers", &Manifeste::fichiers, description_fichier());
  return d;
}

std::optional<VersionServeur> version_serveur_depuis_json(std::string_view texte) {
  return lire_json(texte, description_version_serveur());
}

std::optional<Manifeste> manifeste_depuis_json(std::string_view texte) {
  return lire_json(texte, description_manifeste());
}

std::optional<Manifeste> lire_manifeste_local(const std::filesystem::path& chemin) {
  // Far above the copy of a manifest of 100,000 files with their pieces; a
  // longer file is not one the launcher wrote.
  constexpr std::uint64_t TAILLE_MAX_COPIE = 1ULL << 30;
  // The limit is 1,073,741,824 bytes, or about 10,700 for each of 100,000 files.
  const auto texte = lire_fichier_entier(chemin, TAILLE_MAX_COPIE);
  // An unreadable copy and a malformed one look the same to callers: calculer_etat then reports
  // the game as not installed.
  if (!texte) return std::nullopt;
  return manifeste_depuis_json(*texte);
}

}  // namespace lanceur
