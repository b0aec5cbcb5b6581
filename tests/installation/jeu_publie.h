// The test game server of one test process, and games published on it. The
// server base can be set only once per process, so every test of a binary
// shares one server and one published tree; pieces are content-addressed, so
// successive publications live side by side. Each test starts by clearing
// the faults and counts (`serveur_propre`).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "installation/manifeste.h"
#include "publication/publication.h"
#include "serveur/serveur_jeu_test.h"

namespace lanceur::test {

// Started on first use over a temporary tree; ADRESSE_SERVEUR is its base.
ServeurJeuTest& serveur_partage();

// The shared server with no faults and its counts at zero.
ServeurJeuTest& serveur_propre();

// Small pieces (64 bytes to 1 KiB, about 256 on average) so that a game of a
// few kilobytes has many of them.
TaillesMorceaux petits_morceaux();

// Writes `fichiers` (manifest path -> content) under `source` (emptied
// first) and publishes them as `version` on the shared server. The first
// file is the executable.
Publication publier_jeu(const std::filesystem::path& source,
                        const std::map<std::string, std::string>& fichiers, const std::string& version);

// `taille` bytes of a reproducible pseudo-random sequence chosen by `graine`.
std::string octets(std::size_t taille, std::uint32_t graine);

// The path of a piece on the server, as its request counts are keyed.
std::string chemin_requete(const Morceau& morceau);

// Every answer of the path has this status and body (empty when none).
Panne panne_reponse(int statut, std::optional<std::string> corps = std::nullopt);

// zstd frame of `donnees`.
std::string compresser(std::string_view donnees);

}  // namespace lanceur::test
