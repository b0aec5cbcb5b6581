#include "installation/client_http.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

#include "main/services/texte_ascii.h"
#include "main/services/version.h"

namespace lanceur {
namespace client_http_detail {
namespace {

using Horloge = std::chrono::steady_clock;

bool initialiser_curl() {
  // A static local is initialised once even when several threads arrive together; a failure is
  // remembered and not tried again.
  static const bool pret = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return pret;
}

std::string_view rogner(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

}  // namespace

// One easy handle in its own multi handle: the multi handle keeps the
// connection cache, so a canal reused for the next request reuses its
// connection. A canal serves one request at a time.
struct Canal {
  CURLM* multi = nullptr;
  CURL* facile = nullptr;
  bool engage = false;  // the easy handle is in the multi handle
  bool termine = false;
  CURLcode code = CURLE_OK;
  bool entete_fini = false;
  std::vector<std::pair<std::string, std::string>> entetes;
  std::string corps;
  std::uint64_t plafond = 0;  // the most body bytes the caller accepts
  bool trop_long = false;     // the body passed `plafond`, announced or received

  Canal() = default;
  Canal(const Canal&) = delete;
  Canal& operator=(const Canal&) = delete;
  ~Canal() {
    // libcurl wants the easy handle out of the multi handle before either is cleaned up, hence
    // this order.
    degager();
    if (facile != nullptr) curl_easy_cleanup(facile);
    if (multi != nullptr) curl_multi_cleanup(multi);
  }

  // Ends the transfer under way, if any. An unfinished one loses its
  // connection; a finished one leaves it in the cache for the next request.
  void degager() {
    if (engage) curl_multi_remove_handle(multi, facile);
    engage = false;
  }

  void preparer() {
    termine = false;
    code = CURLE_OK;
    entete_fini = false;
    entetes.clear();
    corps.clear();
    trop_long = false;
  }

  // Returning less than was given makes libcurl end the transfer at once, so
  // no more than `plafond` bytes are ever held. These are the bytes as
  // delivered (dechunked), whatever the wire carried.
  static std::size_t recevoir_corps(char* donnees, std::size_t taille, std::size_t n, void* moi) {
    auto& canal = *static_cast<Canal*>(moi);
    const std::size_t recu = taille * n;
    if (canal.trop_long || recu > canal.plafond - canal.corps.size()) {
      canal.trop_long = true;
      return 0;
    }
    try {
      agrandir(canal, recu);
      canal.corps.append(donnees, recu);
    } catch (const std::exception&) {
      return 0;  // out of memory: the transfer fails, nothing escapes into libcurl
    }
    return recu;
  }

  // Room for a body of unannounced length. Doubling all the way would hold
  // the old room and its copy together just below the cap, up to twice the
  // cap at the peak: past a sixteenth of the cap, the room is the whole cap
  // at once, whose pages are only taken as bytes arrive.
  static void agrandir(Canal& canal, std::size_t recu) {
    std::string& corps = canal.corps;
    if (corps.capacity() - corps.size() >= recu) return;
    std::uint64_t place = std::max<std::uint64_t>(corps.size() + recu, 2 * corps.capacity());
    if (place > canal.plafond / 16) place = canal.plafond;
    corps.reserve(static_cast<std::size_t>(place));
  }

  static std::size_t recevoir_entete(char* donnees, std::size_t taille, std::size_t n, void* moi) {
    auto& canal = *static_cast<Canal*>(moi);
    const std::string_view ligne(donnees, taille * n);
    // Trailers of a chunked body come through here too: only the head counts.
    if (canal.entete_fini) return taille * n;
    if (ligne.starts_with("HTTP/")) {
      // A new head: an interim 1xx one is followed by the real one.
      canal.entetes.clear();
      canal.entete_fini = false;
    } else if (rogner(ligne).empty()) {
      long code = 0;
      curl_easy_getinfo(canal.facile, CURLINFO_RESPONSE_CODE, &code);
      if (code >= 200) {
        canal.entete_fini = true;
        // A body announced longer than the caller accepts is refused before
        // its first byte.
        curl_off_t annonce = -1;
        if (curl_easy_getinfo(canal.facile, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &annonce) == CURLE_OK &&
            annonce >= 0) {
          if (static_cast<std::uint64_t>(annonce) > canal.plafond) {
            canal.trop_long = true;
          } else {
            // Room for the announced body at once: growing by doubling
            // would hold up to three times its size while it arrives.
            canal.corps.reserve(static_cast<std::size_t>(annonce));
          }
        }
      }
    } else if (const auto deux_points = ligne.find(':'); deux_points != std::string_view::npos) {
      canal.entetes.emplace_back(std::string(rogner(ligne.substr(0, deux_points))),
                                 std::string(rogner(ligne.substr(deux_points + 1))));
    }
    return taille * n;
  }

  enum class Issue { atteint, termine, hors_delai, panne };

  // Drives the transfer until `atteint()` holds, the transfer ends, or
  // `limite` passes.
  template <typename Condition>
  Issue avancer(Horloge::time_point limite, Condition atteint) {
    // The order matters: libcurl works first, then finished transfers are noted, then the
    // condition is tested, and only then the clock. A head that arrives together with the end of
    // its transfer therefore counts as reached. `termine` stays set, so a later call for the body
    // returns at once instead of waiting for a message already consumed.
    for (;;) {
      int actifs = 0;
      if (curl_multi_perform(multi, &actifs) != CURLM_OK) return Issue::panne;
      int restants = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &restants)) {
        if (message->msg == CURLMSG_DONE) {
          termine = true;
          code = message->data.result;
        }
      }
      if (atteint()) return Issue::atteint;
      if (termine) return Issue::termine;
      // Rounded up, so that 0.4 ms left counts as 1 ms and not as time out.
      const auto reste = std::chrono::ceil<std::chrono::milliseconds>(limite - Horloge::now());
      if (reste.count() <= 0) return Issue::hors_delai;
      // One wait lasts at most a second, which also keeps the value within an int: 2500 ms left
      // gives waits of up to 1000, 1000 and 500 ms.
      const int attente = static_cast<int>(std::min<std::chrono::milliseconds::rep>(reste.count(), 1000));
      if (curl_multi_poll(multi, nullptr, 0, attente, nullptr) != CURLM_OK) return Issue::panne;
    }
  }
};

struct Reserve {
  DelaisClient delais;
  std::mutex verrou;
  std::vector<std::unique_ptr<Canal>> libres;

  std::unique_ptr<Canal> prendre() {
    {
      std::lock_guard garde(verrou);
      if (!libres.empty()) {
        auto canal = std::move(libres.back());
        libres.pop_back();
        return canal;
      }
    }
    auto canal = std::make_unique<Canal>();
    canal->multi = curl_multi_init();
    canal->facile = curl_easy_init();
    if (canal->multi == nullptr || canal->facile == nullptr) return nullptr;
    CURL* f = canal->facile;
    const std::string agent = std::string(PRODUIT_AGENT) + "/" + std::string(VERSION_LANCEUR);
    bool ok = curl_easy_setopt(f, CURLOPT_USERAGENT, agent.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(f, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(delais.connexion.count())) ==
                   CURLE_OK;
    // Time limits without signals: the client runs on many threads.
    ok = ok && curl_easy_setopt(f, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(f, CURLOPT_WRITEFUNCTION, &Canal::recevoir_corps) == CURLE_OK;
    ok = ok && curl_easy_setopt(f, CURLOPT_WRITEDATA, canal.get()) == CURLE_OK;
    ok = ok && curl_easy_setopt(f, CURLOPT_HEADERFUNCTION, &Canal::recevoir_entete) == CURLE_OK;
    ok = ok && curl_easy_setopt(f, CURLOPT_HEADERDATA, canal.get()) == CURLE_OK;
    if (!ok) return nullptr;
    return canal;
  }

  void rendre(std::unique_ptr<Canal> canal) {
    // Detached before it is listed, so the next borrower finds no transfer attached.
    canal->degager();
    std::lock_guard garde(verrou);
    libres.push_back(std::move(canal));
  }
};

struct Echange {
  // Shared, so an answer may outlive the client that produced it and still return its canal.
  std::shared_ptr<Reserve> reserve;
  std::unique_ptr<Canal> canal;
  std::uint16_t statut = 0;
  bool corps_lu = false;

  Echange() = default;
  Echange(const Echange&) = delete;
  Echange& operator=(const Echange&) = delete;
  ~Echange() {
    if (canal) reserve->rendre(std::move(canal));
  }
};

}  // namespace client_http_detail

using client_http_detail::Canal;
using client_http_detail::Echange;
using client_http_detail::Reserve;

ReponseHttp::ReponseHttp(std::unique_ptr<Echange> echange) : echange_(std::move(echange)) {}
ReponseHttp::ReponseHttp(ReponseHttp&&) noexcept = default;
ReponseHttp& ReponseHttp::operator=(ReponseHttp&&) noexcept = default;
ReponseHttp::~ReponseHttp() = default;

std::uint16_t ReponseHttp::statut() const { return echange_->statut; }

bool ReponseHttp::trop_long() const { return echange_->canal->trop_long; }

std::optional<std::string> ReponseHttp::entete(std::string_view nom) const {
  for (const auto& [cle, valeur] : echange_->canal->entetes) {
    if (egal_sans_casse_ascii(cle, nom)) return valeur;
  }
  return std::nullopt;
}

Resultat<std::string> ReponseHttp::lire_corps() {
  Echange& e = *echange_;
  if (e.corps_lu) return echec(std::string(PHRASE_CORPS));
  e.corps_lu = true;
  Canal& canal = *e.canal;
  const auto limite = client_http_detail::Horloge::now() + e.reserve->delais.corps;
  const auto issue =
      canal.trop_long ? Canal::Issue::panne : canal.avancer(limite, [&] { return canal.trop_long; });
  if (issue != Canal::Issue::termine || canal.code != CURLE_OK) {
    canal.degager();
    return echec(std::string(PHRASE_CORPS));
  }
  canal.degager();
  return std::move(canal.corps);
}

ClientHttp::ClientHttp(std::shared_ptr<Reserve> reserve) : reserve_(std::move(reserve)) {}

Resultat<ClientHttp> ClientHttp::creer(DelaisClient delais) {
  if (!client_http_detail::initialiser_curl()) return echec(std::string(PHRASE_CONSTRUCTION));
  auto reserve = std::make_shared<Reserve>();
  reserve->delais = delais;
  // Build one canal now so that a libcurl that can't work fails here.
  auto canal = reserve->prendre();
  if (!canal) return echec(std::string(PHRASE_CONSTRUCTION));
  reserve->rendre(std::move(canal));
  return ClientHttp(std::move(reserve));
}

namespace {

// The address as libcurl normalises it, or the builder error.
Resultat<std::string> normaliser(std::string_view adresse) {
  const std::string texte(adresse);
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
  // A NUL would cut the text short at `c_str()`. Unknown schemes are let through the parser here
  // so that the test below can refuse them with the address in the error.
  if (!url || texte.find('\0') != std::string::npos ||
      curl_url_set(url.get(), CURLUPART_URL, texte.c_str(),
                   CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE | CURLU_URLENCODE) != CURLUE_OK) {
    return echec(std::string(PHRASE_CONSTRUCTION));
  }
  const auto partie = [&](CURLUPart p) {
    char* valeur = nullptr;
    std::string resultat;
    if (curl_url_get(url.get(), p, &valeur, 0) == CURLUE_OK && valeur != nullptr) resultat = valeur;
    // Each part is copied before its libcurl buffer is freed; a part that is absent comes back as
    // the empty text.
    curl_free(valeur);
    return resultat;
  };
  const std::string normalisee = partie(CURLUPART_URL);
  const std::string schema = partie(CURLUPART_SCHEME);
  if (normalisee.empty()) return echec(std::string(PHRASE_CONSTRUCTION));
  if ((schema != "http" && schema != "https") || partie(CURLUPART_HOST).empty()) {
    return echec(fmt::format("{} for url ({})", PHRASE_CONSTRUCTION, normalisee));
  }
  return normalisee;
}

}  // namespace

Resultat<ReponseHttp> ClientHttp::envoyer(std::string_view adresse, std::uint64_t plafond) const {
  const auto url = normaliser(adresse);
  if (!url) return echec(url.error());
  const std::string erreur_envoi = fmt::format("{} for url ({})", PHRASE_ENVOI, *url);

  auto echange = std::make_unique<Echange>();
  echange->reserve = reserve_;
  echange->canal = reserve_->prendre();
  if (!echange->canal) return echec(erreur_envoi);
  Canal& canal = *echange->canal;
  canal.preparer();
  canal.plafond = plafond;
  if (curl_easy_setopt(canal.facile, CURLOPT_URL, url->c_str()) != CURLE_OK ||
      curl_multi_add_handle(canal.multi, canal.facile) != CURLM_OK) {
    return echec(erreur_envoi);
  }
  canal.engage = true;

  const auto limite = client_http_detail::Horloge::now() + reserve_->delais.entete;
  const auto issue = canal.avancer(limite, [&] { return canal.entete_fini; });
  long code = 0;
  curl_easy_getinfo(canal.facile, CURLINFO_RESPONSE_CODE, &code);
  const bool entete_recu = issue == Canal::Issue::atteint ||
                           (issue == Canal::Issue::termine && canal.code == CURLE_OK && code > 0);
  if (!entete_recu || code < 100 || code > 999) return echec(erreur_envoi);
  echange->statut = static_cast<std::uint16_t>(code);
  return ReponseHttp(std::move(echange));
}

Resultat<ClientHttp> creer_client_transfert() {
  return ClientHttp::creer({DELAI_CONNEXION_TRANSFERT, DELAI_TRANSFERT, DELAI_TRANSFERT});
}

Resultat<ClientHttp> creer_client_rapide() {
  return ClientHttp::creer({DELAI_CONNEXION_RAPIDE, DELAI_RAPIDE, DELAI_RAPIDE});
}

}  // namespace lanceur
