/*
 * Looks up windows, turns the asynchronous folder picker into a blocking call, and lets one answer
 * through per invocation.
 */
#include "fenetre/application.h"

#include <future>

namespace lanceur {

std::optional<Fenetre> Application::fenetre(std::string_view label) const {
  if (!noyau_->fenetre_ouverte(label)) return std::nullopt;
  return Fenetre(noyau_, std::string(label));
}

ChoixDossier Application::choisir_dossier_bloquant(DemandeDossier demande) const {
  // std::function needs a copyable callback and a promise can only be moved, hence the shared
  // pointer.
  auto promesse = std::make_shared<std::promise<ChoixDossier>>();
  auto choix = promesse->get_future();
  noyau_->choisir_dossier(std::move(demande),
                          [promesse](ChoixDossier chemin) { promesse->set_value(std::move(chemin)); });
  return choix.get();
}

Repondeur::Repondeur(std::unique_ptr<Canal> canal) : partage_(std::make_shared<Partage>()) {
  partage_->canal = std::move(canal);
}

bool Repondeur::repondu() const { return partage_->repondu.load(); }

void Repondeur::envoyer(bool succes, std::string texte) const {
  // Testing and setting in one atomic step stops two threads from both answering.
  if (partage_->repondu.exchange(true)) return;
  partage_->canal->envoyer(succes, std::move(texte));
}

}  // namespace lanceur
