// The stand-in program of the launch tests (tests/support/temoin.cpp), copied
// wherever a test needs a program: the game, the runtime installer, the file
// manager, the launcher's installer. Each run writes
// "<its own path>.<pid>.journal" (its working folder, its arguments, then the
// descriptors above 2 it inherited, one per line) and stays alive until "<path>.<pid>.fin" or "<path>.fin"
// exists, its copy is deleted, it is killed, or a minute has passed.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace lanceur::test {

inline const std::filesystem::path PROGRAMME_TEMOIN{LANCEUR_TEMOIN};

struct Journal {
  int pid = 0;
  std::string dossier;
  std::vector<std::string> arguments;
  std::vector<std::string> descripteurs;  // "<number> <what it names>"
};

// Copies the stand-in to `cible` (parents created), executable.
void installer_temoin(const std::filesystem::path& cible);

// The journals of every run of the copy at `programme`, in no order.
std::vector<Journal> lire_journaux(const std::filesystem::path& programme);

// Waits, bounded, until `nombre` runs have written their journal.
bool attendre_journaux(const std::filesystem::path& programme, std::size_t nombre,
                       std::chrono::milliseconds limite = std::chrono::seconds(10));

// Lets the run `pid` end; without a pid, every run of that copy.
void finir_temoin(const std::filesystem::path& programme, int pid);
void finir_temoins(const std::filesystem::path& programme);

}  // namespace lanceur::test
