// The GTK core behind every application handle. Members of NoyauApplication
// may be called from any thread: they hand work to the window's thread
// through one ordered queue, drained by an idle source of the default main
// context. The widgets are touched on the window's thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "fenetre/application.h"
#include "fenetre/configuration.h"
#include "fenetre/resolveur_xdg.h"

namespace lanceur {

class NoyauGtk final : public NoyauApplication, public std::enable_shared_from_this<NoyauGtk> {
 public:
  NoyauGtk(ConfigurationApplication configuration, EtatsPartages etats, GestionnaireCommande gestionnaire);
  ~NoyauGtk() override;

  const EtatsPartages& etats() const override { return etats_; }
  const ResolveurChemins& chemins() const override { return resolveur_; }
  void emettre(std::string_view evenement, std::string_view charge_json) override;
  bool fenetre_ouverte(std::string_view label) override;
  bool minimiser(std::string_view label) override;
  void choisir_dossier(DemandeDossier demande, std::function<void(ChoixDossier)> rappel) override;
  bool demander_sortie(int code) override;
  void nettoyer_avant_sortie() override;

  // Queues `tache` for the window's thread; false (and `tache` dropped) once
  // the shell has ended.
  bool poster(std::function<void()> tache);

  // Window's thread only.
  Resultat<void> construire();
  int executer();
  void fermer();  // destroys the window if it is still there
  void recevoir_invocation(JSCValue* message, WebKitScriptMessageReply* reponse);
  const ConfigurationApplication& configuration() const { return configuration_; }
  const std::string& politique() const { return politique_; }

 private:
  static gboolean vider_file(gpointer donnees);
  void executer_file();
  void terminer();  // marks the end and releases the waiting pickers
  void sur_destruction();

  ConfigurationApplication configuration_;
  EtatsPartages etats_;
  GestionnaireCommande gestionnaire_;
  ResolveurXdg resolveur_;
  std::string politique_;

  std::mutex verrou_;
  bool fini_ = false;
  bool vidage_prevu_ = false;
  std::deque<std::function<void()>> file_;
  std::uint64_t prochain_choix_ = 0;
  std::map<std::uint64_t, std::function<void(ChoixDossier)>> choix_en_attente_;
  std::atomic<bool> fenetre_vivante_{false};

  // Window's thread only.
  GMainLoop* boucle_ = nullptr;
  GtkWidget* fenetre_ = nullptr;
  WebKitWebView* vue_ = nullptr;
  int code_sortie_ = 0;
};

}  // namespace lanceur
