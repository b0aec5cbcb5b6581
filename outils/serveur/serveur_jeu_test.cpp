/*
 * Answers GET requests on the loopback address from a folder, or from the Panne set for the path.
 * Each connection gets its own thread, so an answer may block for as long as its fault asks. A
 * request is counted, logged and matched to its Panne under one lock; the answer is then built
 * from a copy of that Panne, without the lock. Waits go through the condition variable `reveil`,
 * which a stop or a change of faults notifies. Stopping sets `arret` and wakes those waits before
 * it joins the listening thread, which would otherwise wait for them.
 */
#include "serveur/serveur_jeu_test.h"

#include <fmt/format.h>
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

namespace lanceur {
namespace fs = std::filesystem;

namespace {

constexpr const char* TYPE_CONTENU = "application/octet-stream";

// One thread per connection, so that slow answers and idle kept-alive
// connections never hold back another client; counts the accepted connections
// (the HTTP server hands each one over here exactly once).
class FileConnexions : public httplib::TaskQueue {
 public:
  explicit FileConnexions(std::atomic<std::uint64_t>& compteur) : compteur_(compteur) {}
  ~FileConnexions() override { shutdown(); }

  // Threads that have ended are joined here, at the next connection, so they don't pile up over a
  // long run. A thread puts its id in `finis_` under `mutex_` as its last act; once the id is
  // visible here, the thread needs the lock no more and the join can't deadlock.
  void enqueue(std::function<void()> tache) override {
    compteur_.fetch_add(1);
    std::lock_guard verrou(mutex_);
    for (auto id : finis_) {
      auto it = fils_.find(id);
      it->second.join();
      fils_.erase(it);
    }
    finis_.clear();
    const std::uint64_t id = prochain_++;
    // The lock is still held while the thread starts, so a task that ends at once must wait before
    // it reports its id: `fils_` already has the entry when `finis_` names it.
    fils_.emplace(id, std::thread([this, id, tache = std::move(tache)] {
                    tache();
                    std::lock_guard verrou_fin(mutex_);
                    finis_.push_back(id);
                  }));
  }

  void shutdown() override {
    // The threads are moved out under the lock and joined without it: each takes `mutex_` when its
    // task ends, and a join under the lock would wait for ever. A second call, such as the
    // destructor's, finds an empty map.
    std::map<std::uint64_t, std::thread> fils;
    {
      std::lock_guard verrou(mutex_);
      fils.swap(fils_);
      finis_.clear();
    }
    for (auto& [id, fil] : fils) fil.join();
  }

 private:
  std::atomic<std::uint64_t>& compteur_;
  std::mutex mutex_;
  std::map<std::uint64_t, std::thread> fils_;
  std::vector<std::uint64_t> finis_;
  std::uint64_t prochain_ = 0;
};

// The generation tells one setting of a fault from the next, even with the same key and content.
// Settings are numbered from 1, so the 0 of a fresh EchecsFaits matches none of them.
struct PanneReglee {
  Panne panne;
  std::uint64_t generation = 0;
};

struct EchecsFaits {
  std::uint64_t generation = 0;
  int nombre = 0;
};

// A path that stays under the root: relative, without "..".
bool chemin_sur(const std::string& chemin) {
  const fs::path p(chemin);
  if (p.is_absolute()) return false;
  // Compared by whole component: "notes..txt" passes, while "a/../b" is refused even though it
  // would resolve inside the root.
  for (const auto& composant : p)
    if (composant == "..") return false;
  return true;
}

std::optional<std::string> lire_fichier_arbre(const fs::path& racine, const std::string& chemin) {
  if (chemin.empty() || !chemin_sur(chemin)) return std::nullopt;
  const fs::path p = racine / chemin;
  std::error_code erreur;
  if (!fs::is_regular_file(p, erreur)) return std::nullopt;
  std::ifstream entree(p, std::ios::binary);
  if (!entree) return std::nullopt;
  std::ostringstream tout;
  tout << entree.rdbuf();
  // Inserting an empty file's buffer sets the fail bit of `tout`, not the bad bit of `entree`, so
  // an empty file gives an empty text and not a 404.
  if (entree.bad()) return std::nullopt;
  return std::move(tout).str();
}

}  // namespace

// `mutex` guards the members from `arret` to `journal`. `connexions` is atomic because
// FileConnexions counts under its own lock. The lambdas given to the HTTP server keep a raw
// pointer to this object, so it must stay at one address and outlive the listening thread.
struct ServeurJeuTest::Etat {
  fs::path racine;
  OptionsServeur options;
  httplib::Server serveur;
  std::thread ecoute;
  std::atomic<bool> ecoute_finie{false};
  std::uint16_t port = 0;
  std::atomic<std::uint64_t> connexions{0};

  mutable std::mutex mutex;
  std::condition_variable reveil;           // the stop or a change of faults, for the waits of faults
  mutable std::condition_variable arrivee;  // each request
  bool arret = false;
  std::uint64_t generation = 0;
  std::map<std::string, PanneReglee, std::less<>> pannes;
  std::map<std::string, EchecsFaits, std::less<>> echecs_faits;
  std::map<std::string, std::uint64_t, std::less<>> compteurs;
  std::uint64_t total = 0;
  std::vector<RequeteRecue> journal;

  // False when the server stops meanwhile.
  bool attendre(std::chrono::milliseconds duree) {
    // A change of faults also notifies `reveil`, but the predicate sends the wait back for the
    // rest of its time. With a duration of zero this is a plain test of `arret`.
    std::unique_lock verrou(mutex);
    return !reveil.wait_for(verrou, duree, [this] { return arret; });
  }

  // Until the Panne of `generation` no longer applies to `chemin`; false
  // when the server stops meanwhile.
  bool retenir(const std::string& chemin, std::uint64_t generation) {
    std::unique_lock verrou(mutex);
    reveil.wait(verrou, [&] {
      const PanneReglee* reglee = trouver_panne(chemin);
      return arret || reglee == nullptr || reglee->generation != generation;
    });
    return !arret;
  }

  // Call with `mutex` held, and don't use the pointer after releasing it: another thread may then
  // erase or replace the entry.
  const PanneReglee* trouver_panne(const std::string& chemin) const {
    if (auto it = pannes.find(chemin); it != pannes.end()) return &it->second;
    const PanneReglee* meilleure = nullptr;
    std::size_t longueur = 0;
    for (const auto& [cle, reglee] : pannes) {
      if (cle.empty() || cle.back() != '*') continue;
      const std::string_view prefixe(cle.data(), cle.size() - 1);
      if (chemin.starts_with(prefixe) && (meilleure == nullptr || prefixe.size() > longueur)) {
        meilleure = &reglee;
        longueur = prefixe.size();
      }
    }
    return meilleure;
  }

  void repondre_sans_fin(httplib::Response& reponse, std::string corps, bool fragmente) {
    // An empty body would keep the loop below from ever reaching its size.
    if (corps.empty()) corps.push_back('x');
    // Whole repeats in writes of some 64 KiB: a few bytes a write would take
    // the client minutes to reach its cap.
    std::string bloc = corps;
    while (bloc.size() < (64 << 10)) bloc += corps;
    // Shared because the provider is copied and runs after this method has returned. A 3-byte body
    // gives a block of 65,538 bytes, so the sequence carries on unbroken from one write to the
    // next.
    auto donnees = std::make_shared<const std::string>(std::move(bloc));
    auto fournir = [this, donnees](httplib::DataSink& sortie) {
      return attendre(std::chrono::milliseconds(0)) && sortie.write(donnees->data(), donnees->size());
    };
    if (fragmente) {
      reponse.set_chunked_content_provider(
          TYPE_CONTENU, [fournir](std::size_t, httplib::DataSink& sortie) { return fournir(sortie); });
    } else {
      reponse.set_content_provider(
          std::size_t{1} << 62, TYPE_CONTENU,
          [fournir](std::size_t, std::size_t, httplib::DataSink& sortie) { return fournir(sortie); });
    }
  }

  // The HTTP server writes no trailers of its own: the chunked body is
  // encoded here, one chunk, then the trailer fields.
  static void repondre_avec_fin(httplib::Response& reponse, const std::string& corps, const Entetes& fin) {
    // A chunk of size 0 marks the end of a chunked body, so an empty body must add no chunk of its
    // own. A 12-byte body starts with "c", its size in hexadecimal.
    std::string brut = corps.empty() ? "" : fmt::format("{:x}\r\n{}\r\n", corps.size(), corps);
    brut += "0\r\n";
    for (const auto& [nom, valeur] : fin) brut += fmt::format("{}: {}\r\n", nom, valeur);
    brut += "\r\n";
    // The provider without a length sends its bytes as they are, so the encoding is announced by
    // hand; the chunked provider would wrap these chunks in chunks again.
    reponse.set_header("Transfer-Encoding", "chunked");
    reponse.set_content_provider(TYPE_CONTENU,
                                 [brut = std::move(brut)](std::size_t, httplib::DataSink& sortie) {
                                   sortie.write(brut.data(), brut.size());
                                   sortie.done();
                                   return true;
                                 });
  }

  void repondre(const httplib::Request& requete, httplib::Response& reponse) {
    std::string chemin = requete.path;
    if (chemin.starts_with('/')) chemin.erase(0, 1);
    Panne panne;
    std::uint64_t generation_panne = 0;
    bool echec = false;
    {
      // Counting and choosing the Panne share one lock: a test woken by attendre_requetes can set
      // another fault without changing the answer to the request it waited for, unless that answer
      // is held by `retenir`.
      std::lock_guard verrou(mutex);
      ++compteurs[chemin];
      ++total;
      RequeteRecue recue{
          requete.method, chemin, {}, fmt::format("{}:{}", requete.remote_addr, requete.remote_port)};
      for (const auto& [nom, valeur] : requete.headers) recue.entetes.emplace_back(nom, valeur);
      journal.push_back(std::move(recue));
      arrivee.notify_all();
      if (const PanneReglee* reglee = trouver_panne(chemin)) {
        panne = reglee->panne;
        generation_panne = reglee->generation;
        if (panne.echecs > 0) {
          EchecsFaits& faits = echecs_faits[chemin];
          // A fault set anew restarts the count. With `echecs` = 2, the first two requests raise
          // `nombre` to 1 and 2 and fail; the third finds 2 < 2 false and is served.
          if (faits.generation != reglee->generation) faits = {reglee->generation, 0};
          if (faits.nombre < panne.echecs) {
            ++faits.nombre;
            echec = true;
          }
        }
      }
    }

    if (panne.retenir && !retenir(chemin, generation_panne)) {
      reponse.status = 503;
      return;
    }
    if (panne.delai_entete.count() > 0 && !attendre(panne.delai_entete)) {
      reponse.status = 503;
      return;
    }
    // Done after the waits, so the present time is that of the answer, not of the request's
    // arrival. The headers are a multimap: several dates stay as several Date headers.
    if (!panne.sans_date) {
      if (panne.dates.empty())
        reponse.headers.emplace("Date", date_http_presente());
      else
        for (const auto& date : panne.dates) reponse.headers.emplace("Date", date);
    }
    for (const auto& [nom, valeur] : panne.entetes) reponse.headers.emplace(nom, valeur);

    // Placed after the headers, so a counted failure still carries its Date and the fault's
    // further headers.
    if (echec) {
      reponse.status = panne.statut_echec;
      reponse.set_content("", TYPE_CONTENU);
      return;
    }
    std::string corps;
    reponse.status = 200;
    if (panne.statut) {
      reponse.status = *panne.statut;
      corps = panne.corps.value_or("");
    } else if (panne.corps) {
      corps = *panne.corps;
    } else if (auto lu = lire_fichier_arbre(racine, chemin)) {
      corps = std::move(*lu);
    } else {
      // A missing file ends here, so the body faults below don't apply to its 404.
      reponse.status = 404;
      reponse.set_content("", TYPE_CONTENU);
      return;
    }
    // The length stays the same and one byte differs: 0x41 becomes 0xBE.
    if (panne.octet_corrompu && *panne.octet_corrompu < corps.size())
      corps[*panne.octet_corrompu] =
          static_cast<char>(~static_cast<unsigned char>(corps[*panne.octet_corrompu]));

    // An endless body comes first, then one with trailers; both leave `filet`, `delai_corps` and
    // `couper_apres` without effect.
    if (panne.sans_fin) return repondre_sans_fin(reponse, std::move(corps), panne.fragmente);
    if (!panne.fin_fragmente.empty())
      return repondre_avec_fin(reponse, std::move(corps), panne.fin_fragmente);
    if (panne.delai_corps.count() == 0 && panne.filet == 0 && !panne.couper_apres && !panne.fragmente) {
      reponse.set_content(std::move(corps), TYPE_CONTENU);
      return;
    }
    auto donnees = std::make_shared<const std::string>(std::move(corps));
    // A cut past the end is brought back to the body's size and so cuts nothing.
    const std::size_t limite = std::min(panne.couper_apres.value_or(donnees->size()), donnees->size());
    // Writes the next part of the body from `debut`; false drops the
    // connection.
    auto fournir = [this, donnees, limite, panne](std::size_t debut, httplib::DataSink& sortie) {
      // The HTTP server sends the head before it first asks for the body, so a wait at offset 0
      // falls between the two.
      if (debut == 0 && panne.delai_corps.count() > 0 && !attendre(panne.delai_corps)) return false;
      if (debut >= limite) {
        // With a body of 100 bytes and `couper_apres` = 40, the call at offset 40 returns false
        // and the connection drops 60 bytes short of the announced length.
        if (limite < donnees->size()) return false;
        sortie.done();
        return true;
      }
      std::size_t n = limite - debut;
      if (panne.filet > 0) {
        // A 10-byte body with `filet` = 4 goes out as 4, 4 and 2 bytes, with a pause before the
        // second and the third.
        n = std::min(n, panne.filet);
        if (debut > 0 && panne.pause_filet.count() > 0 && !attendre(panne.pause_filet)) return false;
      }
      return sortie.write(donnees->data() + debut, n);
    };
    if (panne.fragmente) {
      reponse.set_chunked_content_provider(TYPE_CONTENU, fournir);
    } else {
      // The full size is announced, not `limite`: that is how the client can tell that a cut body
      // is incomplete.
      reponse.set_content_provider(donnees->size(), TYPE_CONTENU,
                                   [fournir](std::size_t debut, std::size_t, httplib::DataSink& sortie) {
                                     return fournir(debut, sortie);
                                   });
    }
  }
};

ServeurJeuTest::ServeurJeuTest(std::unique_ptr<Etat> etat) : etat_(std::move(etat)) {}

ServeurJeuTest::~ServeurJeuTest() { arreter(); }

Resultat<std::unique_ptr<ServeurJeuTest>> ServeurJeuTest::demarrer(const fs::path& racine,
                                                                   const OptionsServeur& options) {
  auto etat = std::make_unique<Etat>();
  etat->racine = racine;
  etat->options = options;
  Etat* e = etat.get();
  // The HTTP server owns the queue and destroys it when listening ends; the counter lives in Etat
  // so that it can still be read afterwards.
  e->serveur.new_task_queue = [e] { return new FileConnexions(e->connexions); };
  // The head and the body go out in two writes: without this, each answer
  // would wait for the client's delayed acknowledgement.
  e->serveur.set_tcp_nodelay(true);
  // After this many requests the server closes the connection, and a client that goes on shows up
  // as a further one in `connexions`.
  e->serveur.set_keep_alive_max_count(1000);
  e->serveur.set_keep_alive_timeout(options.attente_connexion.count());
  // cpp-httplib's default options set SO_REUSEPORT, which lets a second
  // server share the port and answer the first one's clients. Only a port
  // left in TIME_WAIT may be taken again; a port in use is refused.
  e->serveur.set_socket_options([](socket_t prise) {
    int oui = 1;
#ifdef _WIN32
    // On Windows SO_REUSEADDR would let another socket take a port in use; this option refuses it.
    setsockopt(prise, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&oui), sizeof oui);
#else
    setsockopt(prise, SOL_SOCKET, SO_REUSEADDR, &oui, sizeof oui);
#endif
  });
  // One pattern takes all paths, so a request for a missing file is also counted and logged by
  // `repondre`.
  e->serveur.Get(".*", [e](const httplib::Request& requete, httplib::Response& reponse) {
    e->repondre(requete, reponse);
  });
  int port = -1;
  if (options.port == 0)
    port = e->serveur.bind_to_any_port("127.0.0.1");
  else if (e->serveur.bind_to_port("127.0.0.1", options.port))
    port = options.port;
  if (port <= 0) {
    if (options.port == 0) return echec("can't listen on 127.0.0.1: no port free");
    return echec(fmt::format("can't listen on 127.0.0.1 port {}: it is taken", options.port));
  }
  e->port = static_cast<std::uint16_t>(port);
  e->ecoute = std::thread([e] {
    e->serveur.listen_after_bind();
    // Lets the wait below end if listening returns before the server was seen running.
    e->ecoute_finie = true;
  });
  // The socket already queues connections once bound; waiting for the accept
  // loop makes stop() effective from here on.
  while (!e->serveur.is_running() && !e->ecoute_finie) std::this_thread::yield();
  if (e->ecoute_finie) {
    // Destroying a thread that is still joinable ends the program, so it is joined before `etat`
    // goes away.
    e->ecoute.join();
    return echec(fmt::format("the server on port {} stopped at once", port));
  }
  // The move hands over the pointer, not the object: `e`, held by the lambdas, stays valid. The
  // private constructor rules out make_unique.
  return std::unique_ptr<ServeurJeuTest>(new ServeurJeuTest(std::move(etat)));
}

std::uint16_t ServeurJeuTest::port() const { return etat_->port; }

std::string ServeurJeuTest::adresse() const { return fmt::format("http://127.0.0.1:{}/", etat_->port); }

const fs::path& ServeurJeuTest::racine() const { return etat_->racine; }

void ServeurJeuTest::regler_panne(std::string_view cle, const Panne& panne) {
  {
    std::lock_guard verrou(etat_->mutex);
    // A new generation is taken even when the same Panne is set again, which releases the answers
    // it held and restarts its failure count.
    etat_->pannes.insert_or_assign(std::string(cle), PanneReglee{panne, ++etat_->generation});
  }
  etat_->reveil.notify_all();  // held answers see the change
}

void ServeurJeuTest::retirer_panne(std::string_view cle) {
  {
    std::lock_guard verrou(etat_->mutex);
    // Erased through the iterator: the transparent comparison lets `find` take a string_view
    // without building a string, but erasing by such a key needs a newer standard library.
    if (auto it = etat_->pannes.find(cle); it != etat_->pannes.end()) etat_->pannes.erase(it);
  }
  etat_->reveil.notify_all();
}

void ServeurJeuTest::retirer_pannes() {
  {
    std::lock_guard verrou(etat_->mutex);
    etat_->pannes.clear();
  }
  etat_->reveil.notify_all();
}

std::uint64_t ServeurJeuTest::requetes(std::string_view chemin) const {
  std::lock_guard verrou(etat_->mutex);
  auto it = etat_->compteurs.find(chemin);
  return it == etat_->compteurs.end() ? 0 : it->second;
}

std::uint64_t ServeurJeuTest::requetes_totales() const {
  std::lock_guard verrou(etat_->mutex);
  return etat_->total;
}

std::uint64_t ServeurJeuTest::connexions() const { return etat_->connexions.load(); }

std::vector<RequeteRecue> ServeurJeuTest::journal() const {
  std::lock_guard verrou(etat_->mutex);
  return etat_->journal;
}

bool ServeurJeuTest::attendre_requetes(std::string_view chemin, std::uint64_t nombre,
                                       std::chrono::milliseconds limite) const {
  std::unique_lock verrou(etat_->mutex);
  // The count is tested before waiting, so requests that came before the call are included and may
  // end it at once.
  return etat_->arrivee.wait_for(verrou, limite, [&] {
    auto it = etat_->compteurs.find(chemin);
    return it != etat_->compteurs.end() && it->second >= nombre;
  });
}

// Faults and their failure counts are kept. A connection already open is not counted again, so
// requests may arrive while `connexions` is still 0.
void ServeurJeuTest::remettre_compteurs() {
  std::lock_guard verrou(etat_->mutex);
  etat_->compteurs.clear();
  etat_->total = 0;
  etat_->journal.clear();
  etat_->connexions = 0;
}

void ServeurJeuTest::arreter() {
  {
    std::lock_guard verrou(etat_->mutex);
    if (etat_->arret) return;
    etat_->arret = true;
  }
  // Must come before the join: listening returns once the connection threads have ended, and one
  // of them may be in a long `delai_corps` or held by `retenir`.
  etat_->reveil.notify_all();
  etat_->serveur.stop();
  if (etat_->ecoute.joinable()) etat_->ecoute.join();
}

std::string date_http_presente() {
  using namespace std::chrono;
  // Fixed English names, as an HTTP date needs them whatever the machine's locale.
  static constexpr const char* JOURS[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* MOIS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const auto maintenant = floor<seconds>(system_clock::now());
  const auto jour = floor<days>(maintenant);
  const year_month_day date(jour);
  const hh_mm_ss heure(maintenant - jour);
  // `c_encoding` counts from Sunday = 0, as JOURS does; months count from 1, so December, 12,
  // reads MOIS[11]. The system clock counts in UTC, hence "GMT" with no conversion.
  return fmt::format("{}, {:02} {} {} {:02}:{:02}:{:02} GMT", JOURS[weekday(jour).c_encoding()],
                     static_cast<unsigned>(date.day()), MOIS[static_cast<unsigned>(date.month()) - 1],
                     static_cast<int>(date.year()), heure.hours().count(), heure.minutes().count(),
                     heure.seconds().count());
}

}  // namespace lanceur
