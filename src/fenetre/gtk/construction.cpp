// Building the GTK application: toolkit start, the web context serving the
// stored files under the page's scheme, the bridge, the window and its icon.
#include <fmt/format.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <string>
#include <string_view>
#include <type_traits>

#include "fenetre/coquille.h"
#include "fenetre/gtk/noyau_gtk.h"
#include "fenetre/gtk/pont.h"

namespace lanceur {

namespace {

// The first suffix that matches wins and case counts: "/index.html" gives text/html, while
// "/A.PNG" falls through to application/octet-stream.
const char* type_contenu(std::string_view cle) {
  struct Type {
    std::string_view extension;
    const char* type;
  };
  static constexpr Type types[] = {
      {".html", "text/html"},    {".css", "text/css"},          {".js", "text/javascript"},
      {".woff2", "font/woff2"},  {".jpg", "image/jpeg"},        {".png", "image/png"},
      {".svg", "image/svg+xml"}, {".json", "application/json"},
  };
  for (const Type& t : types)
    if (cle.ends_with(t.extension)) return t.type;
  return "application/octet-stream";
}

// WebKit calls this for each request under the page's scheme. The request's path keeps its leading
// "/", so it is compared with the stored keys as it stands; a missing path or an unknown key
// finishes the request with a not-found error.
void servir_fichier(WebKitURISchemeRequest* requete, gpointer donnees) {
  const auto* noyau = static_cast<const NoyauGtk*>(donnees);
  const char* chemin = webkit_uri_scheme_request_get_path(requete);
  const FichierIntegre* fichier =
      chemin != nullptr ? trouver_fichier(noyau->configuration().fichiers, chemin) : nullptr;
  if (fichier == nullptr) {
    GError* erreur = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", chemin ? chemin : "");
    webkit_uri_scheme_request_finish_error(requete, erreur);
    g_error_free(erreur);
    return;
  }
  // The stream reads the stored bytes in place, without copying or freeing them, so the table must
  // outlive every response still being read.
  GInputStream* flux = g_memory_input_stream_new_from_data(
      fichier->octets.data(), static_cast<gssize>(fichier->octets.size()), nullptr);
  WebKitURISchemeResponse* reponse =
      webkit_uri_scheme_response_new(flux, static_cast<gint64>(fichier->octets.size()));
  webkit_uri_scheme_response_set_status(reponse, 200, "OK");
  const char* type = type_contenu(fichier->cle);
  webkit_uri_scheme_response_set_content_type(reponse, type);
  SoupMessageHeaders* entetes = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(entetes, "Content-Security-Policy", noyau->politique().c_str());
  soup_message_headers_append(entetes, "Content-Type", type);
  webkit_uri_scheme_response_set_http_headers(reponse, entetes);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(requete, reponse);
  g_object_unref(reponse);
  g_object_unref(flux);
}

// On success the caller owns the list and one reference to each image, in configuration order. A
// null list is also a success: it means no icon was configured. The first unreadable image
// releases those already read and fails the whole call.
Resultat<GList*> lire_icones(const ConfigurationApplication& configuration) {
  GList* icones = nullptr;
  for (const auto& png : configuration.icones) {
    GdkPixbufLoader* chargeur = gdk_pixbuf_loader_new();
    GError* erreur = nullptr;
    // Closing is part of the reading: it tells the loader that the data has ended, which is when a
    // truncated image is reported.
    const bool lu = gdk_pixbuf_loader_write(chargeur, png.data(), png.size(), &erreur) &&
                    gdk_pixbuf_loader_close(chargeur, &erreur);
    GdkPixbuf* image = lu ? gdk_pixbuf_loader_get_pixbuf(chargeur) : nullptr;
    if (image == nullptr) {
      std::string raison = erreur != nullptr ? erreur->message : "no image";
      if (erreur != nullptr) g_error_free(erreur);
      if (!lu) gdk_pixbuf_loader_close(chargeur, nullptr);
      g_object_unref(chargeur);
      g_list_free_full(icones, g_object_unref);
      return echec(fmt::format("the window icon can't be read ({})", raison));
    }
    // The loader owns its image, so the list takes a reference of its own before the loader is
    // released.
    icones = g_list_append(icones, g_object_ref(image));
    g_object_unref(chargeur);
  }
  return icones;
}

// The caller owns the returned context. The scheme handler receives the kernel as a raw, uncounted
// pointer, so the kernel must outlive the requests this context serves.
WebKitWebContext* creer_contexte_web(const NoyauGtk& noyau) {
  WebKitWebsiteDataManager* donnees = nullptr;
  // The page's storage lives in the application's data folder, as the
  // per-user data of the web view does on other systems.
  if (auto dossier = noyau.chemins().dossier_donnees_application()) {
    const std::string base = (*dossier / "webkit").string();
    const std::string cache =
        (std::filesystem::path(g_get_user_cache_dir()) / noyau.configuration().identifiant).string();
    donnees = webkit_website_data_manager_new("base-data-directory", base.c_str(), "base-cache-directory",
                                              cache.c_str(), nullptr);
  } else {
    // Without a data folder the page still works, but its storage stays in memory and is lost when
    // the program ends.
    donnees = webkit_website_data_manager_new_ephemeral();
  }
  WebKitWebContext* contexte = webkit_web_context_new_with_website_data_manager(donnees);
  g_object_unref(donnees);
  const std::string schema(SCHEMA_PAGE);
  webkit_web_context_register_uri_scheme(contexte, schema.c_str(), servir_fichier,
                                         const_cast<NoyauGtk*>(&noyau), nullptr);
  WebKitSecurityManager* securite = webkit_web_context_get_security_manager(contexte);
  // Has WebKit treat the scheme like https, so features kept for secure contexts work on the page.
  webkit_security_manager_register_uri_scheme_as_secure(securite, schema.c_str());
  return contexte;
}

}  // namespace

// The steps that can fail (display, page, icons) come first, so an error returns before the loop
// or the window exists. The loop is only created here; executer runs it later on the same thread.
Resultat<void> NoyauGtk::construire() {
  if (!gtk_init_check(nullptr, nullptr))
    return echec("the display can't be opened (no window system reachable)");
  const ConfigurationFenetre& reglages = configuration_.fenetre;
  // "index.html" and "/index.html" both become "/index.html", the form of the stored keys.
  const std::string cle_page = reglages.page.starts_with('/') ? reglages.page : "/" + reglages.page;
  if (trouver_fichier(configuration_.fichiers, cle_page) == nullptr)
    return echec(fmt::format("the page {} is not among the stored files", cle_page));
  auto icones = lire_icones(configuration_);
  if (!icones) return std::unexpected(icones.error());

  g_set_prgname(configuration_.identifiant.c_str());
  g_set_application_name(configuration_.nom_produit.c_str());
  boucle_ = g_main_loop_new(nullptr, FALSE);

  WebKitWebContext* contexte = creer_contexte_web(*this);
  WebKitUserContentManager* contenu = webkit_user_content_manager_new();
  // Injected at document start, so the bridge exists before the page's own scripts run, and in the
  // top frame only, so embedded frames don't get it.
  const std::string pont = script_pont();
  WebKitUserScript* script =
      webkit_user_script_new(pont.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(contenu, script);
  webkit_user_script_unref(script);
  const std::string signal = std::string("script-message-with-reply-received::") + CANAL_COMMANDES;
  // Connected before the handler is registered, so no message can arrive unheard. Returning TRUE
  // tells WebKit that the reply is taken care of, even when the answer comes later from a command
  // still running.
  g_signal_connect(contenu, signal.c_str(),
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* message,
                                  WebKitScriptMessageReply* reponse, gpointer donnees) -> gboolean {
                     static_cast<NoyauGtk*>(donnees)->recevoir_invocation(message, reponse);
                     return TRUE;
                   }),
                   this);
  webkit_user_content_manager_register_script_message_handler_with_reply(contenu, CANAL_COMMANDES, nullptr);

  // Both properties can only be set while the view is being made. The view keeps its own
  // references, so the local ones are dropped right after.
  vue_ = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", contexte, "user-content-manager", contenu, nullptr));
  g_object_unref(contenu);
  g_object_unref(contexte);

  GtkWindow* fenetre = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  fenetre_ = GTK_WIDGET(fenetre);
  gtk_window_set_title(fenetre, reglages.titre.c_str());
  gtk_window_set_default_size(fenetre, reglages.largeur, reglages.hauteur);
  // One positive value is enough to set the hint; the other dimension then goes in as 0.
  if (reglages.largeur_min > 0 || reglages.hauteur_min > 0) {
    GdkGeometry geometrie{};
    geometrie.min_width = reglages.largeur_min;
    geometrie.min_height = reglages.hauteur_min;
    gtk_window_set_geometry_hints(fenetre, nullptr, &geometrie, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_resizable(fenetre, reglages.redimensionnable);
  if (reglages.centree) gtk_window_set_position(fenetre, GTK_WIN_POS_CENTER);
  if (*icones != nullptr) {
    // The default list serves windows that set no icon themselves. GTK references the images, so
    // the list read above can be freed here.
    gtk_window_set_default_icon_list(*icones);
    gtk_window_set_icon_list(fenetre, *icones);
    g_list_free_full(*icones, g_object_unref);
  }
  gtk_container_add(GTK_CONTAINER(fenetre), GTK_WIDGET(vue_));
  // Every end of the window passes here, whether the player closes it, an exit is requested or
  // fermer destroys it: sur_destruction clears the window and view pointers and quits the loop.
  g_signal_connect(fenetre, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer donnees) {
                     static_cast<NoyauGtk*>(donnees)->sur_destruction();
                   }),
                   this);
  webkit_web_view_load_uri(vue_, adresse_page(cle_page).c_str());
  gtk_widget_show_all(fenetre_);
  gtk_window_present(fenetre);
  // From here fenetre_ouverte can answer true for this window's label, until sur_destruction
  // resets the flag.
  fenetre_vivante_ = true;
  return {};
}

namespace {

class ApplicationGtk final : public ApplicationCoquille {
 public:
  explicit ApplicationGtk(std::shared_ptr<NoyauGtk> noyau) : noyau_(std::move(noyau)) {}
  // Requests are refused and waiting folder choices released before the window goes. The window is
  // destroyed while noyau_ is still held, because its signal handlers use the kernel through a raw
  // pointer. After a normal close fermer finds no window and does nothing.
  ~ApplicationGtk() override {
    noyau_->nettoyer_avant_sortie();
    noyau_->fermer();
  }
  Application poignee() const override { return Application(noyau_); }
  int executer() override { return noyau_->executer(); }

 private:
  std::shared_ptr<NoyauGtk> noyau_;
};

class CoquilleGtk final : public Coquille {
 public:
  // The kernel is owned by a shared_ptr before it is built, because its tasks and invocations
  // later take weak and shared references to themselves. When the build fails, that sole owner
  // drops it on return.
  Resultat<std::unique_ptr<ApplicationCoquille>> construire(
      ConfigurationApplication configuration, EtatsPartages etats,
      GestionnaireCommande gestionnaire) const override {
    auto noyau =
        std::make_shared<NoyauGtk>(std::move(configuration), std::move(etats), std::move(gestionnaire));
    if (auto construit = noyau->construire(); !construit) return std::unexpected(construit.error());
    return std::make_unique<ApplicationGtk>(std::move(noyau));
  }
};

}  // namespace

}  // namespace lanceur

// The module's one export; the shell holds no state of its own, so one
// constant object serves every build.
extern "C" __attribute__((visibility("default"))) const lanceur::Coquille* lanceur_coquille_fenetre() {
  // Made on the first call and kept until the process ends; callers get a plain pointer and must
  // not delete it.
  static const lanceur::CoquilleGtk coquille;
  return &coquille;
}
// The loader casts a bare symbol to this type, so a changed signature would go unnoticed there;
// here it stops the build.
static_assert(std::is_same_v<decltype(lanceur_coquille_fenetre), lanceur::FonctionCoquille>);
