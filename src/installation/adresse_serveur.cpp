/*
 * Publishes one base address to many threads: the first call to set it wins, and readers see
 * either the default or the whole stored text.
 */
#include "installation/adresse_serveur.h"

#ifndef LANCEUR_ADRESSE_SERVEUR_DEFAUT
#error "LANCEUR_ADRESSE_SERVEUR_DEFAUT is set by the build"
#endif

namespace lanceur {

const std::string_view ADRESSE_SERVEUR_DEFAUT = LANCEUR_ADRESSE_SERVEUR_DEFAUT;

AdresseServeur ADRESSE_SERVEUR;

bool AdresseServeur::definir(std::string base) {
  bool stockee = false;
  std::call_once(une_fois_, [&] {
    valeur_ = std::move(base);
    definie_.store(true, std::memory_order_release);
    stockee = true;
  });
  return stockee;
}

std::string AdresseServeur::lire() const {
  // Pairs with the release store made after the text was written.
  if (definie_.load(std::memory_order_acquire)) return valeur_;
  return std::string(ADRESSE_SERVEUR_DEFAUT);
}

}  // namespace lanceur
