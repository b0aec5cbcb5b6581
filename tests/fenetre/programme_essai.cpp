// A small program built on the window shell, started by the shell's tests:
//   programme_essai SCENARIO [EXIT-CODE] [START-FOLDER]
// It serves the test page, answers the page's test commands and prints what
// happens on standard output, one line each ("RAPPORT name value", "PRET",
// "FIN code", "APRES_FIN accepted|refused"). The scenario "lanceur" shows the
// launcher's own configuration and page and prints "COMMANDE name" for each
// command the page sends. A failed build prints
// "le lanceur n'a pas pu démarrer: <description>" and exits with 101.
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "fenetre/coquille.h"
#include "integres/fichiers_page_essai.h"
#include "integres/icones_lanceur.h"
#include "main/configuration_lanceur.h"

namespace {

using namespace lanceur;

std::mutex verrou_sortie;

void ecrire(const std::string& ligne) {
  std::lock_guard verrou(verrou_sortie);
  std::cout << ligne << std::endl;
}

struct Compteur {
  std::atomic<int> valeur{0};
};

bool repondre(const std::string& scenario, int code, const std::string& depart, Invocation invocation) {
  const std::string& commande = invocation.commande;
  if (scenario == "lanceur") {
    // The launcher's own page: every command it sends is seen, none is known.
    ecrire("COMMANDE " + commande);
    return false;
  }
  if (commande == "scenario") {
    invocation.repondeur.reussir(nlohmann::json(scenario).dump());
  } else if (commande == "rapport") {
    const auto arguments = nlohmann::json::parse(invocation.arguments);
    ecrire("RAPPORT " + arguments.at("nom").get<std::string>() + " " +
           arguments.at("valeur").get<std::string>());
    invocation.repondeur.reussir("null");
  } else if (commande == "pret") {
    invocation.application.etat<Compteur>().valeur++;
    ecrire("PRET");
    invocation.repondeur.reussir("null");
  } else if (commande == "echo") {
    invocation.repondeur.reussir(invocation.arguments);
  } else if (commande == "echec") {
    invocation.repondeur.echouer("raté : \"é\"");
    invocation.repondeur.reussir("1");  // ignored: the first answer went
  } else if (commande == "json_invalide") {
    invocation.repondeur.reussir("{pas du json");
  } else if (commande == "tard") {
    std::thread([invocation = std::move(invocation)] {
      invocation.repondeur.reussir("\"d'un autre fil\"");
    }).detach();
  } else if (commande == "evenements") {
    std::thread([invocation = std::move(invocation)] {
      const int n = nlohmann::json::parse(invocation.arguments).at("n").get<int>();
      for (int i = 0; i < n; ++i)
        invocation.application.emettre("suite", "{\"n\":" + std::to_string(i) + "}");
      invocation.application.emettre("suite_fin", "{\"etape\":\"fini\",\"fait\":3,\"total\":3}");
      invocation.repondeur.reussir("null");
    }).detach();
  } else if (commande == "quitter") {
    std::thread([invocation = std::move(invocation), code] {
      invocation.application.demander_sortie(code);
    }).detach();
  } else if (commande == "long") {
    // Never ends: closing the window must end the process all the same.
    std::thread([invocation = std::move(invocation)] {
      ecrire("LONG");
      std::mutex m;
      std::condition_variable jamais;
      std::unique_lock verrou(m);
      jamais.wait(verrou, [] { return false; });
    }).detach();
  } else if (commande == "choisir") {
    std::thread([invocation = std::move(invocation), depart] {
      const auto principale = invocation.application.fenetre("main");
      DemandeDossier demande{.titre = "Choisir essai",
                             .depart = std::filesystem::path(depart),
                             .proprietaire = principale ? std::optional(principale->label()) : std::nullopt,
                             .accepter = "_Choisir",
                             .annuler = "_Annuler"};
      const auto choix = invocation.application.choisir_dossier_bloquant(demande);
      invocation.repondeur.reussir(choix ? nlohmann::json(choix->string()).dump() : "null");
    }).detach();
  } else if (commande == "minimiser") {
    const auto absente = invocation.application.fenetre("autre");
    const auto fenetre = invocation.application.fenetre("main");
    nlohmann::json reponse = {{"autre", absente.has_value()},
                              {"main", fenetre.has_value() && fenetre->minimiser()}};
    invocation.repondeur.reussir(reponse.dump());
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string scenario = argc > 1 ? argv[1] : "page";
  const int code = argc > 2 ? std::stoi(argv[2]) : 0;
  const std::string depart = argc > 3 ? argv[3] : "/";

  ConfigurationApplication configuration;
  configuration.nom_produit = "Cloudmere";
  configuration.version = "0.4.0";
  configuration.identifiant = "com.cloudmere.lanceur-essai";
  configuration.fenetre = {.label = "main",
                           .titre = "Cloudmere essai",
                           .page = "index.html",
                           .largeur = 1040,
                           .hauteur = 640,
                           .largeur_min = 880,
                           .hauteur_min = 560};
  configuration.directives_securite =
      "default-src 'self'; img-src 'self' data:; style-src 'self'; font-src 'self'; script-src 'self'";
  configuration.fichiers = fichiers_page_essai();
  for (const auto& icone : icones_lanceur()) configuration.icones.push_back(icone.octets);

  if (scenario == "lanceur") configuration = configuration_lanceur();

  // The shell's own module, the one the programs load beside them.
  const auto coquille = charger_coquille(MODULE_FENETRE);
  if (!coquille) {
    std::cerr << "le lanceur n'a pas pu démarrer: " << coquille.error() << std::endl;
    return 101;
  }
  ConstructeurApplication constructeur;
  constructeur.gerer<Compteur>().gestionnaire([scenario, code, depart](Invocation invocation) {
    return repondre(scenario, code, depart, std::move(invocation));
  });
  auto application = constructeur.construire(**coquille, std::move(configuration));
  if (!application) {
    std::cerr << "le lanceur n'a pas pu démarrer: " << application.error() << std::endl;
    return 101;
  }
  const Application poignee = application->poignee();
  const int fin = application->executer();
  ecrire("FIN " + std::to_string(fin));
  ecrire(std::string("APRES_FIN ") + (poignee.demander_sortie(5) ? "acceptee" : "refusee"));
  return fin;
}
