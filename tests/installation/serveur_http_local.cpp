/*
 * Runs a small HTTP server on its own thread and answers requests from a table of published
 * resources, counting what it receives. The constructor returns only once the server is running.
 * Handlers run on the library's threads, so the table, the counters and the closing flag are all
 * used under one mutex. One condition variable serves both the delays and the wait for
 * simultaneous requests, and the destructor uses it to release them before it stops the server.
 */
#include "serveur_http_local.h"

#include <stdexcept>

#include "support/attente.h"

namespace lanceur::test {

ServeurHttpLocal::ServeurHttpLocal() {
  // Keeps a reused connection open through many requests; closing it sooner would make clients
  // reconnect and raise the count given by connexions().
  serveur_.set_keep_alive_max_count(1000);
  serveur_.set_tcp_nodelay(true);
  serveur_.Get(".*", [this](const httplib::Request& q, httplib::Response& r) { servir(q, r); });
  // The socket listens once bound: requests queue until the thread accepts.
  port_ = serveur_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("no loopback port for the test server");
  fil_ = std::thread([this] { serveur_.listen_after_bind(); });
  // stop() is lost on a server that has not started listening yet.
  if (!attendre_que([this] { return serveur_.is_running(); })) {
    // The throw destroys the members, and destroying a thread that is still joinable would end the
    // whole program.
    fil_.detach();
    throw std::runtime_error("the test server did not start");
  }
}

ServeurHttpLocal::~ServeurHttpLocal() {
  {
    std::lock_guard garde(verrou_);
    // Set under the lock so that a handler cannot test the flag, miss the change and then sleep
    // through the notification.
    ferme_ = true;
  }
  signal_.notify_all();
  // Handlers must be released first, since the join below has to wait for requests in progress.
  serveur_.stop();
  fil_.join();
}

std::string ServeurHttpLocal::base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

void ServeurHttpLocal::publier(const std::string& chemin, Ressource ressource) {
  std::lock_guard garde(verrou_);
  ressources_[chemin] = std::move(ressource);
}

void ServeurHttpLocal::vider() {
  std::lock_guard garde(verrou_);
  ressources_.clear();
  requetes_.clear();
  ports_clients_.clear();
  agents_.clear();
  cibles_.clear();
  // en_cours_ is left out on purpose: handlers still waiting will each take one off it, and from
  // zero that would wrap round.
  simultanees_exigees_ = 0;
  simultanees_max_ = 0;
}

std::size_t ServeurHttpLocal::requetes(const std::string& chemin) const {
  std::lock_guard garde(verrou_);
  // find() keeps an unknown path at 0 without adding it to the map.
  const auto it = requetes_.find(chemin);
  return it == requetes_.end() ? 0 : it->second;
}

std::size_t ServeurHttpLocal::requetes() const {
  std::lock_guard garde(verrou_);
  // Each request adds one target, including those answered with 404.
  return cibles_.size();
}

std::size_t ServeurHttpLocal::connexions() const {
  std::lock_guard garde(verrou_);
  return ports_clients_.size();
}

std::set<std::string> ServeurHttpLocal::agents() const {
  std::lock_guard garde(verrou_);
  return agents_;
}

std::vector<std::string> ServeurHttpLocal::cibles() const {
  std::lock_guard garde(verrou_);
  return cibles_;
}

void ServeurHttpLocal::exiger_simultanees(std::size_t nombre) {
  std::lock_guard garde(verrou_);
  simultanees_exigees_ = nombre;
}

std::size_t ServeurHttpLocal::simultanees_max() const {
  std::lock_guard garde(verrou_);
  return simultanees_max_;
}

void ServeurHttpLocal::patienter(std::chrono::milliseconds duree) {
  std::unique_lock verrou(verrou_);
  // The wait gives the lock back, so other requests are served during a delay.
  signal_.wait_for(verrou, duree, [this] { return ferme_; });
}

void ServeurHttpLocal::servir(const httplib::Request& requete, httplib::Response& reponse) {
  Ressource ressource;
  bool trouvee = false;
  {
    std::unique_lock verrou(verrou_);
    ++requetes_[requete.path];
    cibles_.push_back(requete.target);
    ports_clients_.insert(requete.remote_port);
    agents_.insert(requete.get_header_value("User-Agent"));
    if (const auto it = ressources_.find(requete.path); it != ressources_.end()) {
      // Copied so that the delays and the answer work without the lock, even if the resource is
      // replaced or cleared meanwhile.
      ressource = it->second;
      trouvee = true;
    }
    if (simultanees_exigees_ > 0) {
      ++en_cours_;
      // The wait tests the peak and not the current number. With 6 required, the sixth arrival
      // releases everyone, and those still waking are not caught again as en_cours_ falls.
      simultanees_max_ = std::max(simultanees_max_, en_cours_);
      signal_.notify_all();
      signal_.wait_for(verrou, std::chrono::seconds(10),
                       [this] { return ferme_ || simultanees_max_ >= simultanees_exigees_; });
      --en_cours_;
    }
  }
  if (!trouvee) {
    reponse.status = 404;
    return;
  }
  if (ressource.avant_entete.count() > 0) patienter(ressource.avant_entete);
  reponse.status = ressource.statut;
  for (const auto& [nom, valeur] : ressource.entetes) reponse.set_header(nom, valeur);
  if (ressource.avant_corps.count() == 0) {
    reponse.set_content(ressource.corps, "application/json");
    return;
  }
  // The head goes out at once; the body only after the delay.
  reponse.set_chunked_content_provider("application/json",
                                       [this, ressource](std::size_t, httplib::DataSink& sortie) {
                                         // Runs after servir has returned, which is why the lambda
                                         // holds its own copy of the resource.
                                         patienter(ressource.avant_corps);
                                         sortie.write(ressource.corps.data(), ressource.corps.size());
                                         sortie.done();
                                         return true;
                                       });
}

}  // namespace lanceur::test
