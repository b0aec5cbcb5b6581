// A small HTTP server on 127.0.0.1 for the client tests: fixed resources by
// path, each with its status, headers and optional delays before the head and
// before the body, and counts of requests, connections and user agents.
// Delays wait on a gate that the destructor opens, so nothing outlives a test.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace lanceur::test {

struct Ressource {
  explicit Ressource(std::string corps_ = {}, int statut_ = 200)
      : statut(statut_), corps(std::move(corps_)) {}
  Ressource& entete(std::string nom, std::string valeur) {
    entetes.emplace_back(std::move(nom), std::move(valeur));
    return *this;
  }
  Ressource& delais(std::chrono::milliseconds entete_, std::chrono::milliseconds corps_) {
    avant_entete = entete_;
    avant_corps = corps_;
    return *this;
  }

  int statut = 200;
  std::string corps;
  std::vector<std::pair<std::string, std::string>> entetes;
  std::chrono::milliseconds avant_entete{0};
  std::chrono::milliseconds avant_corps{0};
};

class ServeurHttpLocal {
 public:
  ServeurHttpLocal();
  ~ServeurHttpLocal();
  ServeurHttpLocal(const ServeurHttpLocal&) = delete;
  ServeurHttpLocal& operator=(const ServeurHttpLocal&) = delete;

  // "http://127.0.0.1:<port>/"
  std::string base() const;
  int port() const { return port_; }

  void publier(const std::string& chemin, Ressource ressource);
  // Forgets resources and counts.
  void vider();

  std::size_t requetes(const std::string& chemin) const;
  std::size_t requetes() const;
  std::size_t connexions() const;  // distinct client ports seen
  std::set<std::string> agents() const;
  // The target of each request as received, query included, in order.
  std::vector<std::string> cibles() const;

  // Called by a handler: when set, every request waits (bounded) until
  // `nombre` requests wait at once; records the most seen together.
  void exiger_simultanees(std::size_t nombre);
  std::size_t simultanees_max() const;

 private:
  void servir(const httplib::Request& requete, httplib::Response& reponse);
  // Waits `duree` or until the destructor opens the gate.
  void patienter(std::chrono::milliseconds duree);

  httplib::Server serveur_;
  int port_ = 0;
  std::thread fil_;
  mutable std::mutex verrou_;
  std::condition_variable signal_;
  bool ferme_ = false;
  std::map<std::string, Ressource> ressources_;
  std::map<std::string, std::size_t> requetes_;
  std::set<int> ports_clients_;
  std::set<std::string> agents_;
  std::vector<std::string> cibles_;
  std::size_t simultanees_exigees_ = 0;
  std::size_t en_cours_ = 0;
  std::size_t simultanees_max_ = 0;
};

}  // namespace lanceur::test
