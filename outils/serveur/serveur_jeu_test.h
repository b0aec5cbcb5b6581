// A game server for tests, benchmarks and the demonstration: serves a
// published tree (see publication/publication.h) over plain HTTP on
// 127.0.0.1, with faults that can be set per path while it runs and counts of
// what it received.
//
// Paths are the request's path as decoded by the HTTP server, without the
// leading "/" and without the query: "version.json",
// "morceaux/ab/ab12....zst". Every GET (and HEAD) is answered from the file of
// that path under the root, 404 when there is none (or the path tries to leave
// the root), with the content type application/octet-stream so that no
// compression ever changes the bytes sent. Each answer carries a Date header
// with the present time, as a web server sends it, unless a fault says
// otherwise.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "main/services/resultat.h"

namespace lanceur {

using Entetes = std::vector<std::pair<std::string, std::string>>;

// What to do to the answers of one path. A default Panne changes nothing.
struct Panne {
  // Every answer gets this status, with `corps` as body when set and an empty
  // body otherwise (the file is not read).
  std::optional<int> statut;
  // The first `echecs` requests of the path answer `statut_echec` with an
  // empty body; later ones are served as the rest of the Panne says.
  int echecs = 0;
  int statut_echec = 503;
  // Wait before the head is sent.
  std::chrono::milliseconds delai_entete{0};
  // Hold the head until this Panne stops being the one in force for the
  // path (set anew, or removed) or the server stops: a request kept waiting
  // for exactly as long as the test needs, whatever the machine's speed.
  bool retenir = false;
  // Wait after the head, before the first byte of the body.
  std::chrono::milliseconds delai_corps{0};
  // Trickle: send the body `filet` bytes at a time, waiting `pause_filet`
  // between two writes. 0: the whole body at once.
  std::size_t filet = 0;
  std::chrono::milliseconds pause_filet{0};
  // Send only this many bytes of the body (the head announces the full
  // length), then close the connection.
  std::optional<std::size_t> couper_apres;
  // Chunked transfer encoding, without Content-Length; with `couper_apres`,
  // the connection closes before the last chunk.
  bool fragmente = false;
  // With `fragmente`: these trailer fields after the last chunk.
  Entetes fin_fragmente;
  // A body without end: its bytes (which must not be empty) sent again and
  // again until the client goes away; the head announces 2^62 bytes, or no
  // length with `fragmente`.
  bool sans_fin = false;
  // Invert every bit of the body byte at this offset (ignored past the end).
  std::optional<std::size_t> octet_corrompu;
  // No Date header at all.
  bool sans_date = false;
  // When not empty, these Date headers, in order, in place of the present time.
  std::vector<std::string> dates;
  // Served in place of the file, which need not exist.
  std::optional<std::string> corps;
  // Further headers of the answer (a Location for a redirect, for instance).
  Entetes entetes;
};

// One request as received.
struct RequeteRecue {
  std::string methode;
  std::string chemin;  // as the fault keys, see above
  Entetes entetes;
  std::string adresse_distante;  // "127.0.0.1:54321", one per connection
};

struct OptionsServeur {
  std::uint16_t port = 0;  // 0: chosen by the system
  // How long an idle kept-alive connection stays open. Stopping the server
  // waits at most this long for the connections that a live client still
  // holds idle.
  std::chrono::seconds attente_connexion{2};
};

class ServeurJeuTest {
 public:
  // Listening on 127.0.0.1 and accepting connections when it returns.
  static Resultat<std::unique_ptr<ServeurJeuTest>> demarrer(const std::filesystem::path& racine,
                                                            const OptionsServeur& options = {});
  ~ServeurJeuTest();  // stops
  ServeurJeuTest(const ServeurJeuTest&) = delete;
  ServeurJeuTest& operator=(const ServeurJeuTest&) = delete;

  std::uint16_t port() const;
  // "http://127.0.0.1:PORT/", the server base to give the launcher.
  std::string adresse() const;
  const std::filesystem::path& racine() const;

  // Faults, settable from any thread while the server runs; a request uses
  // the Panne in force when it arrives. A key ending in "*" applies to every
  // path that starts with the rest of the key ("morceaux/*"); an exact key
  // wins over those, the longest of those over the others. The failure count
  // of `echecs` is kept per path and starts afresh when the Panne is set.
  void regler_panne(std::string_view cle, const Panne& panne);
  void retirer_panne(std::string_view cle);
  void retirer_pannes();

  // Counts since the start or the last remettre_compteurs.
  std::uint64_t requetes(std::string_view chemin) const;  // requests for that path
  std::uint64_t requetes_totales() const;
  std::uint64_t connexions() const;           // TCP connections accepted
  std::vector<RequeteRecue> journal() const;  // every request, in order of arrival
  // Waits until `requetes(chemin)` reaches `nombre` (the request has arrived,
  // its answer may still be under way), at most `limite`; whether it did.
  bool attendre_requetes(std::string_view chemin, std::uint64_t nombre,
                         std::chrono::milliseconds limite) const;
  void remettre_compteurs();

  // Stops listening, ends waits of faults at once and closes every
  // connection (see OptionsServeur::attente_connexion). Idempotent.
  void arreter();

 private:
  struct Etat;
  explicit ServeurJeuTest(std::unique_ptr<Etat> etat);
  std::unique_ptr<Etat> etat_;
};

// The present time as an HTTP Date: "Mon, 21 Dec 2026 11:10:41 GMT".
std::string date_http_presente();

}  // namespace lanceur
