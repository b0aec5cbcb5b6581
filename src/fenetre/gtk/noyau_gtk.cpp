#include "fenetre/gtk/noyau_gtk.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "fenetre/gtk/pont.h"

namespace lanceur {

namespace {

// Room kept around the folder dialog for the window manager's frame and a
// panel.
constexpr int MARGE_CADRE_LARGEUR = 64;
constexpr int MARGE_CADRE_HAUTEUR = 96;

// Releases a GObject on the window's thread; off it, or once the loop has
// stopped, the object is left to the process's end rather than finalised
// on a thread that does not own it.
void liberer_objet(gpointer objet) {
  if (objet != nullptr && g_main_context_is_owner(g_main_context_default())) g_object_unref(objet);
}

// The page's pending promise of one invocation.
struct ReponseWebkit {
  WebKitScriptMessageReply* reponse;
  JSCContext* contexte;
  // Takes a reference on both objects, because the answer may be sent long after WebKit's signal
  // handler has returned.
  ReponseWebkit(WebKitScriptMessageReply* r, JSCContext* c)
      : reponse(webkit_script_message_reply_ref(r)), contexte(JSC_CONTEXT(g_object_ref(c))) {}
  ~ReponseWebkit() {
    if (g_main_context_is_owner(g_main_context_default())) webkit_script_message_reply_unref(reponse);
    liberer_objet(contexte);
  }
  // A copy would release the same two references twice; sharing goes through shared_ptr instead.
  ReponseWebkit(const ReponseWebkit&) = delete;
  ReponseWebkit& operator=(const ReponseWebkit&) = delete;
};

// Carries an answer from whichever thread the command ends on to the page. It holds the core
// weakly, so an unanswered command does not keep the shell alive.
class CanalWebkit final : public Repondeur::Canal {
 public:
  CanalWebkit(std::weak_ptr<NoyauGtk> noyau, std::shared_ptr<ReponseWebkit> reponse)
      : noyau_(std::move(noyau)), reponse_(std::move(reponse)) {}

  ~CanalWebkit() override {
    // The last reference to the pending promise goes back to the window's
    // thread, whichever thread drops the responder.
    if (auto noyau = noyau_.lock())
      noyau->poster([reponse = std::move(reponse_)]() mutable { reponse.reset(); });
  }

  void envoyer(bool succes, std::string texte) override {
    auto noyau = noyau_.lock();
    if (!noyau) return;
    // The task has its own share of the promise, so the channel may be destroyed before it runs.
    // The destructor's release is queued later and therefore runs after the answer.
    noyau->poster([reponse = reponse_, succes, texte = std::move(texte)] {
      // The first letter tells the page the outcome: success with the text [1] is sent as R[1],
      // failure with "no" as Eno.
      const std::string enveloppe = (succes ? "R" : "E") + texte;
      JSCValue* valeur = jsc_value_new_string(reponse->contexte, enveloppe.c_str());
      webkit_script_message_reply_return_value(reponse->reponse, valeur);
      g_object_unref(valeur);
    });
  }

 private:
  std::weak_ptr<NoyauGtk> noyau_;
  std::shared_ptr<ReponseWebkit> reponse_;
};

// GTK sizes its folder dialog from the font alone (40 by 30 lines of text),
// which can be taller than a small screen, its title bar off the top. The
// native picker makes that dialog when it is made itself: bounding it to the
// work area of the monitor under `parent`, with room for the window
// manager's frame, keeps it whole on the screen.
void borner_a_l_ecran(GtkWindow* dialogue, GtkWindow* parent) {
  GdkDisplay* affichage = gtk_widget_get_display(GTK_WIDGET(dialogue));
  GdkMonitor* ecran = nullptr;
  if (parent != nullptr && gtk_widget_get_window(GTK_WIDGET(parent)) != nullptr)
    ecran = gdk_display_get_monitor_at_window(affichage, gtk_widget_get_window(GTK_WIDGET(parent)));
  if (ecran == nullptr) ecran = gdk_display_get_primary_monitor(affichage);
  if (ecran == nullptr) ecran = gdk_display_get_monitor(affichage, 0);
  if (ecran == nullptr) return;
  GdkRectangle zone{};
  gdk_monitor_get_workarea(ecran, &zone);
  GdkGeometry geometrie{};
  geometrie.max_width = std::max(zone.width - MARGE_CADRE_LARGEUR, 320);
  geometrie.max_height = std::max(zone.height - MARGE_CADRE_HAUTEUR, 240);
  gtk_window_set_geometry_hints(dialogue, nullptr, &geometrie, GDK_HINT_MAX_SIZE);
}

// A native folder picker, and the toolkit's own dialog behind it when there
// is one (the one file-chooser window that its making added) bounded.
GtkFileChooserNative* nouveau_selecteur(const DemandeDossier& demande, GtkWindow* parent) {
  GList* avant = gtk_window_list_toplevels();
  GtkFileChooserNative* selecteur =
      gtk_file_chooser_native_new(demande.titre.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
                                  demande.accepter.empty() ? nullptr : demande.accepter.c_str(),
                                  demande.annuler.empty() ? nullptr : demande.annuler.c_str());
  GList* apres = gtk_window_list_toplevels();
  for (GList* l = apres; l != nullptr; l = l->next)
    if (GTK_IS_FILE_CHOOSER_DIALOG(l->data) && g_list_find(avant, l->data) == nullptr)
      borner_a_l_ecran(GTK_WINDOW(l->data), parent);
  g_list_free(avant);
  g_list_free(apres);
  return selecteur;
}

// Reads a property only if it is a string. `present` separates an empty string, which is accepted,
// from a missing or differently typed value, which also returns empty text.
std::string propriete_texte(JSCValue* objet, const char* nom, bool* present) {
  JSCValue* valeur = jsc_value_object_get_property(objet, nom);
  std::string texte;
  *present = valeur != nullptr && jsc_value_is_string(valeur);
  if (*present) {
    char* brut = jsc_value_to_string(valeur);
    texte = brut;
    g_free(brut);
  }
  if (valeur != nullptr) g_object_unref(valeur);
  return texte;
}

}  // namespace

// The path resolver and policy read the member configuration_, not the parameter, which has been
// moved from by then. This relies on configuration_ being declared before them.
NoyauGtk::NoyauGtk(ConfigurationApplication configuration, EtatsPartages etats,
                   GestionnaireCommande gestionnaire)
    : configuration_(std::move(configuration)),
      etats_(std::move(etats)),
      gestionnaire_(std::move(gestionnaire)),
      resolveur_(configuration_.identifiant),
      politique_(politique_securite(configuration_.directives_securite)) {}

NoyauGtk::~NoyauGtk() {
  // Null when construire failed before creating the loop.
  if (boucle_ != nullptr) g_main_loop_unref(boucle_);
}

// At most one idle source is pending: three tasks posted before a drain share one source and run
// in posting order. The end flag is tested under the same lock, so no task joins the queue after
// terminer has set it.
bool NoyauGtk::poster(std::function<void()> tache) {
  std::lock_guard verrou(verrou_);
  if (fini_) return false;
  file_.push_back(std::move(tache));
  if (!vidage_prevu_) {
    vidage_prevu_ = true;
    // The source owns a heap-allocated weak pointer, deleted with the source whether or not it
    // ran, so a pending drain neither prolongs the core's life nor reaches a dead one. Default
    // priority puts the tasks ahead of GTK's redraws.
    g_idle_add_full(G_PRIORITY_DEFAULT, &NoyauGtk::vider_file, new std::weak_ptr<NoyauGtk>(weak_from_this()),
                    [](gpointer donnees) { delete static_cast<std::weak_ptr<NoyauGtk>*>(donnees); });
  }
  return true;
}

gboolean NoyauGtk::vider_file(gpointer donnees) {
  // The locked reference keeps the core alive for the whole drain, which lets tasks capture a
  // plain `this`.
  if (auto noyau = static_cast<std::weak_ptr<NoyauGtk>*>(donnees)->lock()) noyau->executer_file();
  return G_SOURCE_REMOVE;
}

void NoyauGtk::executer_file() {
  std::deque<std::function<void()>> taches;
  {
    std::lock_guard verrou(verrou_);
    // Taking the whole queue and clearing the flag together means that a task posted from now on
    // schedules a new drain, and that running tasks may post without deadlock.
    taches.swap(file_);
    vidage_prevu_ = false;
  }
  for (auto& tache : taches) tache();
}

void NoyauGtk::emettre(std::string_view evenement, std::string_view charge_json) {
  // The script is built on the caller's thread, so the task keeps no view of the caller's strings.
  // An event that arrives after the window has gone is dropped.
  poster([this, script = script_evenement(evenement, charge_json)] {
    if (vue_ != nullptr)
      webkit_web_view_evaluate_javascript(vue_, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                          nullptr, nullptr, nullptr, nullptr);
  });
}

// Reads an atomic flag, so other threads can ask, but the answer may be out of date by the time it
// is used.
bool NoyauGtk::fenetre_ouverte(std::string_view label) {
  return label == configuration_.fenetre.label && fenetre_vivante_.load();
}

bool NoyauGtk::minimiser(std::string_view label) {
  if (!fenetre_ouverte(label)) return false;
  // True means only that the request was queued; the task tests the window again because it may
  // close in between.
  return poster([this] {
    if (fenetre_ != nullptr) gtk_window_iconify(GTK_WINDOW(fenetre_));
  });
}

void NoyauGtk::choisir_dossier(DemandeDossier demande, std::function<void(ChoixDossier)> rappel) {
  std::uint64_t numero;
  {
    std::unique_lock verrou(verrou_);
    if (fini_) {
      verrou.unlock();
      rappel(std::nullopt);
      return;
    }
    numero = prochain_choix_++;
    choix_en_attente_.emplace(numero, std::move(rappel));
  }
  poster([this, numero, demande = std::move(demande)] {
    GtkWindow* parent = nullptr;
    if (fenetre_ != nullptr && demande.proprietaire == configuration_.fenetre.label)
      parent = GTK_WINDOW(fenetre_);
    GtkFileChooserNative* dialogue = nouveau_selecteur(demande, parent);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialogue), parent != nullptr);
    if (demande.depart)
      gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialogue), demande.depart->c_str());
    struct Contexte {
      std::weak_ptr<NoyauGtk> noyau;
      std::uint64_t numero;
    };
    g_signal_connect_data(
        dialogue, "response", G_CALLBACK(+[](GtkNativeDialog* d, gint reponse, gpointer donnees) {
          const auto* contexte = static_cast<Contexte*>(donnees);
          ChoixDossier choix;
          if (reponse == GTK_RESPONSE_ACCEPT) {
            // Null for a choice that is not a local path: that counts as none.
            if (gchar* nom = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d))) {
              choix = std::filesystem::path(nom);
              g_free(nom);
            }
          }
          std::function<void(ChoixDossier)> rappel;
          if (auto noyau = contexte->noyau.lock()) {
            std::lock_guard verrou(noyau->verrou_);
            auto trouve = noyau->choix_en_attente_.find(contexte->numero);
            if (trouve != noyau->choix_en_attente_.end()) {
              rappel = std::move(trouve->second);
              noyau->choix_en_attente_.erase(trouve);
            }
          }
          if (rappel) rappel(std::move(choix));
          g_object_unref(d);
        }),
        new Contexte{weak_from_this(), numero},
        [](gpointer donnees, GClosure*) { delete static_cast<Contexte*>(donnees); }, GConnectFlags{});
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialogue));
  });
}

// The code is stored before the loop is stopped, so that executer returns it: demander_sortie(3)
// makes it return 3. A window closed by the user leaves the initial 0.
bool NoyauGtk::demander_sortie(int code) {
  return poster([this, code] {
    code_sortie_ = code;
    if (fenetre_ != nullptr)
      gtk_widget_destroy(fenetre_);  // ends the loop through the window's end
    else if (boucle_ != nullptr)
      g_main_loop_quit(boucle_);
  });
}

void NoyauGtk::nettoyer_avant_sortie() { terminer(); }

// May be called more than once: executer and ~Interne both lead here, and the second call finds
// the map empty. Swapping the map out lets the callbacks run without the lock.
void NoyauGtk::terminer() {
  std::map<std::uint64_t, std::function<void(ChoixDossier)>> en_attente;
  {
    std::lock_guard verrou(verrou_);
    fini_ = true;
    en_attente.swap(choix_en_attente_);
  }
  for (auto& [numero, rappel] : en_attente) rappel(std::nullopt);
}

int NoyauGtk::executer() {
  g_main_loop_run(boucle_);
  terminer();
  // Tasks queued before the end stay undone; their objects are dropped here,
  // still on the window's thread.
  std::deque<std::function<void()>> restes;
  {
    // The tasks are destroyed on return, after the lock is released, since dropping one may run a
    // destructor that calls poster and takes the same lock.
    std::lock_guard verrou(verrou_);
    restes.swap(file_);
  }
  return code_sortie_;
}

// The destruction runs sur_destruction, which clears the pointer, so a second call does nothing.
void NoyauGtk::fermer() {
  if (fenetre_ != nullptr) gtk_widget_destroy(fenetre_);
}

// Clears the pointers first: tasks still queued test them for null before touching a widget.
void NoyauGtk::sur_destruction() {
  fenetre_vivante_ = false;
  fenetre_ = nullptr;
  vue_ = nullptr;
  if (boucle_ != nullptr) g_main_loop_quit(boucle_);
}

// Wraps the reply before checking the message, so that a malformed message is also answered and
// the page's promise does not hang.
void NoyauGtk::recevoir_invocation(JSCValue* message, WebKitScriptMessageReply* reponse) {
  auto reponse_webkit = std::make_shared<ReponseWebkit>(reponse, jsc_value_get_context(message));
  Repondeur repondeur(std::make_unique<CanalWebkit>(weak_from_this(), reponse_webkit));
  bool commande_lue = false;
  bool arguments_lus = false;
  std::string commande;
  std::string arguments;
  if (jsc_value_is_object(message)) {
    commande = propriete_texte(message, "commande", &commande_lue);
    arguments = propriete_texte(message, "arguments", &arguments_lus);
  }
  if (!commande_lue || !arguments_lus) {
    repondeur.echouer("invalid invocation");
    return;
  }
  bool prise = false;
  if (gestionnaire_) {
    // Exceptions stop here because the caller is GLib's C signal code, which they must not cross.
    try {
      // `commande` is not moved, since the not-found message below still needs it.
      prise = gestionnaire_(
          Invocation{commande, std::move(arguments), repondeur, Application(shared_from_this())});
    } catch (const std::exception& e) {
      repondeur.echouer(e.what());
      return;
    } catch (...) {
      repondeur.echouer("the command handler failed");
      return;
    }
  }
  // Reached with `prise` false when no handler was set or the handler declined the command.
  if (!prise) repondeur.echouer(fmt::format("Command {} not found", commande));
}

}  // namespace lanceur
