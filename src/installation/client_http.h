// The launcher's two blocking HTTP clients (libcurl). A request is sent and
// its head awaited by `ClientHttp::envoyer`; the body is read separately by
// `ReponseHttp::lire_corps`, each step under its own time limit, so callers
// can decide on the status before reading anything more.
//
// Contract:
// - One client may be used by many threads at once; each request blocks only
//   its caller. The client keeps a small reserve of connections: a thread
//   that finds one free reuses it (keep-alive) for its next request.
// - Only GET, no request body, no header but the user agent, no redirect
//   followed (a 3xx comes back as a status like any other), no compression
//   asked. Certificates are verified by libcurl's defaults.
// - Errors are the client's error texts below, never wrapped in a message:
//   callers put them in the message pairs of installation/protocole.h.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "main/services/resultat.h"

namespace lanceur {

// The user agent is this product and `VERSION_LANCEUR`: "lanceur-nuvolane/<version>".
inline constexpr std::string_view PRODUIT_AGENT = "lanceur-nuvolane";

inline constexpr std::chrono::seconds DELAI_CONNEXION_TRANSFERT{10};
inline constexpr std::chrono::seconds DELAI_TRANSFERT{180};
inline constexpr std::chrono::seconds DELAI_CONNEXION_RAPIDE{5};
inline constexpr std::chrono::seconds DELAI_RAPIDE{10};

// The client's error texts. With " for url (<address>)" appended where the
// failure belongs to a request under way (see `ClientHttp::envoyer`).
inline constexpr std::string_view PHRASE_CONSTRUCTION = "builder error";
inline constexpr std::string_view PHRASE_ENVOI = "error sending request";
inline constexpr std::string_view PHRASE_CORPS = "error decoding response body";

struct DelaisClient {
  std::chrono::milliseconds connexion;  // setting up a connection (TLS included)
  std::chrono::milliseconds entete;     // from sending until the whole head has arrived
  std::chrono::milliseconds corps;      // from the start of `lire_corps` until the body has arrived
};

namespace client_http_detail {
struct Reserve;
struct Echange;
}  // namespace client_http_detail

// The answer to one request, its head received. Movable, not copyable; it
// holds a connection of its client until destroyed (dropping it unread
// closes that connection). Not for concurrent use; a moved-from answer may
// only be destroyed or assigned to.
class ReponseHttp {
 public:
  ReponseHttp(ReponseHttp&&) noexcept;
  ReponseHttp& operator=(ReponseHttp&&) noexcept;
  ~ReponseHttp();

  std::uint16_t statut() const;
  // The first header of that name (case-insensitive), its value without the
  // surrounding white space; none when absent.
  std::optional<std::string> entete(std::string_view nom) const;
  // The whole body, within the body limit counted from this call. Error
  // (always `PHRASE_CORPS`): broken off, out of time, already read, or longer
  // than the request's cap (then `trop_long` holds).
  Resultat<std::string> lire_corps();
  // The body passed the cap given to `envoyer`: its announced length did, so
  // none of it was read, or it grew past it and the transfer was ended there.
  bool trop_long() const;

 private:
  friend class ClientHttp;
  explicit ReponseHttp(std::unique_ptr<client_http_detail::Echange> echange);
  std::unique_ptr<client_http_detail::Echange> echange_;
};

class ClientHttp {
 public:
  // Fails with `PHRASE_CONSTRUCTION` when libcurl can't be set up.
  static Resultat<ClientHttp> creer(DelaisClient delais);

  // Sends a GET for `adresse` (a whole address, used as given) and waits for
  // the head. At most `plafond` bytes of body are ever held: a longer body is
  // ended as it arrives (see `ReponseHttp::trop_long`). Errors:
  // - "builder error": the address can't be parsed;
  // - "builder error for url (<normalised address>)": no host, or a scheme
  //   other than http and https;
  // - "error sending request for url (<normalised address>)": no connection,
  //   connect limit reached, TLS failure, no head within the limit, an answer
  //   that is not HTTP.
  Resultat<ReponseHttp> envoyer(std::string_view adresse, std::uint64_t plafond) const;

 private:
  explicit ClientHttp(std::shared_ptr<client_http_detail::Reserve> reserve);
  std::shared_ptr<client_http_detail::Reserve> reserve_;
};

// Connect 10 s, head 180 s, body 180 s: installs, `etat`, news, installer.
Resultat<ClientHttp> creer_client_transfert();
// Connect 5 s, head 10 s, body 10 s: preview, multiplayer status, launcher check.
Resultat<ClientHttp> creer_client_rapide();

}  // namespace lanceur
