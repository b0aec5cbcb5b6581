// The game server's base address: one process-wide text, set at most once
// (by the test command line, before any fetch) and otherwise the built-in
// default. Readers take no lock and read it afresh at every fetch.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

namespace lanceur {

// An https address unless the build chose another (LANCEUR_ADRESSE_SERVEUR):
// the programs the launcher installs are checked only against digests that
// come from this same server, so the channel must be authenticated.
extern const std::string_view ADRESSE_SERVEUR_DEFAUT;

class AdresseServeur {
 public:
  // Stores `base` (expected to end with "/") when nothing is stored yet;
  // returns whether this call stored it. Later calls change nothing.
  bool definir(std::string base);
  // The stored base, else `ADRESSE_SERVEUR_DEFAUT`.
  std::string lire() const;

 private:
  std::once_flag une_fois_;
  std::atomic<bool> definie_{false};
  std::string valeur_;
};

extern AdresseServeur ADRESSE_SERVEUR;

}  // namespace lanceur
