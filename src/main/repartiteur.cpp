/*
 * Finds a command by name, reads its argument into a callable, runs that callable and sends its
 * JSON or error text back. Reading and running are separate stages, so a bad argument is answered
 * before the busy flag is claimed or the host is used. Commands marked sur_fenetre run on the
 * calling thread; the others go to a worker, where executer_tache takes them through the same
 * stages. Exceptions from either stage become error texts for the page.
 */
#include "main/repartiteur.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <string>

#include "dossiers/plan_deplacement.h"
#include "lancement/lancement.h"
#include "lancement/ouverture.h"
#include "main/arguments.h"
#include "main/choix_dossier.h"
#include "main/corps.h"
#include "main/services/json.h"
#include "main/services/langue.h"
#include "main/services/message_exception.h"
#include "main/travailleurs.h"
#include "mise_a_jour/remise.h"
#include "mise_a_jour/version_lanceur.h"
#include "nouvelles/etat_serveur.h"
#include "nouvelles/nouvelles.h"

namespace lanceur {
namespace {

constexpr Paire MSG_OCCUPE{"Another task is already running, wait for it to finish.",
                           "Une autre opération est déjà en cours, attends qu'elle se termine."};
constexpr Paire MSG_AUCUN_TRAVAILLEUR{
    "The command can't start: the system has no thread left for it.",
    "La commande ne peut pas démarrer : le système n'a plus de fil d'exécution pour elle."};

// Already JSON text. It answers for operations with no result, for a cancelled picker and for an
// update check that finds nothing.
constexpr std::string_view NUL = "null";

// For results that are plain text. Error texts don't pass through here: they go to echouer as they
// are.
std::string chaine_json(std::string_view texte) {
  std::string sortie;
  ecrire_chaine_json(sortie, texte);
  return sortie;
}

Resultat<std::string> nul_ou_erreur(const Resultat<void>& issue) {
  if (!issue) return echec(issue.error());
  return std::string(NUL);
}

// Binds a body that takes no argument. The table's lambdas ignore the arguments text, so whatever
// the page sends along can't make these commands fail.
Resultat<Travail> sans_argument(Resultat<std::string> (*corps)(Hote&)) {
  return Travail([corps](const Poignee& hote) { return corps(*hote); });
}

Resultat<Travail> preparer_regler_langue(std::string_view arguments) {
  const auto anglais = lire_booleen(arguments, "regler_langue", "anglais");
  if (!anglais) return echec(anglais.error());
  return Travail([valeur = *anglais](const Poignee&) -> Resultat<std::string> {
    // Relaxed order publishes this flag and nothing else; a thread reading it at the same moment
    // may see either value.
    ANGLAIS.store(valeur, std::memory_order_relaxed);
    return std::string(NUL);
  });
}

Resultat<Travail> preparer_installer(std::string_view arguments) {
  const auto reparer = lire_booleen(arguments, "installer", "reparer");
  if (!reparer) return echec(reparer.error());
  return Travail([valeur = *reparer](const Poignee& hote) -> Resultat<std::string> {
    const auto version = corps_installer(*hote, valeur);
    if (!version) return echec(version.error());
    return chaine_json(*version);
  });
}

Resultat<Travail> preparer_choisir_dossier(std::string_view arguments) {
  auto titre = lire_texte(arguments, "choisir_dossier", "titre");
  if (!titre) return echec(titre.error());
  return Travail([valeur = std::move(*titre)](const Poignee& hote) -> Resultat<std::string> {
    const auto choix = choisir_dossier(*hote, valeur);
    if (!choix) return echec(choix.error());
    // Two levels are unwrapped: the result held an error, the optional inside it a cancel. A
    // folder becomes a quoted JSON string, a cancel becomes null.
    return *choix ? chaine_json(**choix) : std::string(NUL);
  });
}

Resultat<Travail> preparer_regler_dossier(std::string_view arguments) {
  // Null is accepted here, unlike in `deplacer`, and reaches the body as an empty optional.
  auto parent = lire_texte_ou_nul(arguments, "regler_dossier", "parent");
  if (!parent) return echec(parent.error());
  return Travail([valeur = std::move(*parent)](const Poignee& hote) {
    return nul_ou_erreur(corps_regler_dossier(*hote, valeur));
  });
}

Resultat<Travail> preparer_examiner_deplacement(std::string_view arguments) {
  auto parent = lire_texte(arguments, "examiner_deplacement", "parent");
  if (!parent) return echec(parent.error());
  return Travail([valeur = std::move(*parent)](const Poignee& hote) -> Resultat<std::string> {
    const auto plan = corps_examiner_deplacement(*hote, valeur);
    if (!plan) return echec(plan.error());
    // The plan's writer gives the finished answer, so it must not go through chaine_json, which
    // would turn it into one quoted string.
    return ecrire_plan_deplacement(*plan);
  });
}

Resultat<Travail> preparer_deplacer(std::string_view arguments) {
  auto parent = lire_texte(arguments, "deplacer", "parent");
  if (!parent) return echec(parent.error());
  return Travail([valeur = std::move(*parent)](const Poignee& hote) -> Resultat<std::string> {
    const auto phrase = corps_deplacer(*hote, valeur);
    if (!phrase) return echec(phrase.error());
    return chaine_json(*phrase);
  });
}

Resultat<std::string> travail_etat(Hote& application) {
  const auto etat = corps_etat(application);
  if (!etat) return echec(etat.error());
  return serialiser_etat(*etat);
}

Resultat<std::string> travail_apercu(Hote& application) {
  const auto apercu = corps_apercu(application);
  if (!apercu) return echec(apercu.error());
  return serialiser_apercu(*apercu);
}

Resultat<std::string> travail_desinstaller(Hote& application) {
  const auto liberes = corps_desinstaller(application);
  if (!liberes) return echec(liberes.error());
  // Bare digits are already a JSON number: 1048576 bytes freed answers 1048576, without quotes.
  return std::to_string(*liberes);
}

Resultat<std::string> travail_lancer(Hote& application) { return nul_ou_erreur(lancer_jeu(application)); }

Resultat<std::string> travail_ouvrir_dossier(Hote& application) {
  return nul_ou_erreur(ouvrir_dossier(application));
}

// Doesn't use sans_argument because the update takes the shared handle itself, not just a
// reference to the host.
Resultat<Travail> preparer_mettre_a_jour(std::string_view) {
  return Travail([](const Poignee& hote) { return nul_ou_erreur(installer_mise_a_jour_lanceur(hote)); });
}

Resultat<std::string> travail_nouvelles(Hote&) { return lire_nouvelles(); }

Resultat<std::string> travail_serveur_etat(Hote&) { return ecrire_etat_serveur(lire_etat_serveur()); }

Resultat<std::string> travail_lanceur_verifier(Hote&) {
  const auto maj = chercher_mise_a_jour_lanceur(VERSION_LANCEUR);
  // Finding no update is a success with null; this body has no error branch of its own.
  return maj ? ecrire_mise_a_jour_lanceur(*maj) : std::string(NUL);
}

// Runs the work; an exception that escapes it becomes the abnormal-end text.
Resultat<std::string> proteger(std::string_view nom, Travail& travail, const Poignee& hote) {
  try {
    return travail(hote);
  } catch (const std::exception& erreur) {
    return echec(texte_fin_anormale(nom, message_exception(erreur)));
  } catch (...) {
    return echec(texte_fin_anormale(nom, nullptr));
  }
}

// The same guard as proteger for the argument stage. No busy flag is held yet, so a failure here
// has nothing to release.
Resultat<Travail> preparer_protege(const Commande& commande, std::string_view arguments) {
  try {
    return commande.preparer(arguments);
  } catch (const std::exception& erreur) {
    return echec(texte_fin_anormale(commande.nom, message_exception(erreur)));
  } catch (...) {
    return echec(texte_fin_anormale(commande.nom, nullptr));
  }
}

// Moves the text out of `issue` and uses up the responder's single answer, so each path through
// the callers must reach it once.
void repondre(RepondeurCommande& repondeur, Resultat<std::string> issue) {
  if (issue) {
    repondeur.reussir(std::move(*issue));
  } else {
    repondeur.echouer(std::move(issue.error()));
  }
}

// The command task: argument, busy claim, body, release, then the answer.
void executer_tache(const Commande& commande, AppelCommande invocation) {
  auto travail = preparer_protege(commande, invocation.arguments);
  if (!travail) return repondre(*invocation.repondeur, echec(std::move(travail.error())));
  Hote& application = *invocation.application;
  // exchange sets the flag and returns its former value in one step: of two guarded commands
  // arriving together, one reads false and goes on, the other reads true and is refused. The
  // refused one returns without clearing the flag, which belongs to the command still running.
  // Unguarded commands stop at the first test and never touch it.
  if (commande.gardee && application.en_cours().exchange(true)) {
    return repondre(*invocation.repondeur, echec(choisir(MSG_OCCUPE)));
  }
  // proteger catches what the body throws, so the release below is reached then too; otherwise the
  // flag would stay set and later guarded commands would be refused.
  auto issue = proteger(commande.nom, *travail, invocation.application);
  // Released before the answer: a guarded command sent right after it runs.
  if (commande.gardee) application.en_cours().exchange(false);
  repondre(*invocation.repondeur, std::move(issue));
}

}  // namespace

// Each row gives the name, gardee, sur_fenetre and the argument reader. A command on the window's
// thread holds up that thread for its whole run, so choisir_dossier, which blocks until the dialog
// closes, must stay on a worker. regler_langue runs there, so its change is in force before the
// dispatcher returns. The size is repeated in the header: a sixteenth row won't compile until both
// change, but a missing row compiles and leaves an entry with an empty name and a null reader.
const std::array<Commande, 15> COMMANDES{{
    {"regler_langue", false, true, preparer_regler_langue},
    {"etat", false, false, [](std::string_view) { return sans_argument(travail_etat); }},
    {"apercu", false, false, [](std::string_view) { return sans_argument(travail_apercu); }},
    {"installer", true, false, preparer_installer},
    {"lancer", false, false, [](std::string_view) { return sans_argument(travail_lancer); }},
    {"choisir_dossier", false, false, preparer_choisir_dossier},
    {"regler_dossier", true, false, preparer_regler_dossier},
    {"examiner_deplacement", false, false, preparer_examiner_deplacement},
    {"deplacer", true, false, preparer_deplacer},
    {"desinstaller", true, false, [](std::string_view) { return sans_argument(travail_desinstaller); }},
    {"nouvelles", false, false, [](std::string_view) { return sans_argument(travail_nouvelles); }},
    {"serveur_etat", false, false, [](std::string_view) { return sans_argument(travail_serveur_etat); }},
    {"lanceur_verifier", false, false,
     [](std::string_view) { return sans_argument(travail_lanceur_verifier); }},
    {"lanceur_mettre_a_jour", true, false, preparer_mettre_a_jour},
    {"ouvrir_dossier", false, true, [](std::string_view) { return sans_argument(travail_ouvrir_dossier); }},
}};

const Commande* trouver_commande(std::string_view nom) {
  const auto trouve =
      std::find_if(COMMANDES.begin(), COMMANDES.end(), [nom](const Commande& c) { return c.nom == nom; });
  // Points into the static table, so a worker may keep the pointer after the dispatcher has
  // returned.
  return trouve == COMMANDES.end() ? nullptr : &*trouve;
}

bool repartir_commande(AppelCommande& invocation) {
  const Commande* commande = trouver_commande(invocation.nom);
  if (commande == nullptr) return false;
  // Taken only once the name is known; from here on the caller's object is emptied and the answer
  // is owed on every path below.
  AppelCommande prise = std::move(invocation);
  // This branch doesn't read gardee: a row with both flags set would run without claiming the busy
  // flag. The table has no such row.
  if (commande->sur_fenetre) {
    auto travail = preparer_protege(*commande, prise.arguments);
    if (!travail) {
      repondre(*prise.repondeur, echec(std::move(travail.error())));
    } else {
      repondre(*prise.repondeur, proteger(commande->nom, *travail, prise.application));
    }
    return true;
  }
  // The invocation moves into the thread only when it starts; otherwise it
  // stays here to be answered.
  auto partagee = std::make_shared<AppelCommande>(std::move(prise));
  // Both the closure and this function hold the call. Once the start succeeds the worker may
  // already be moving its content out, so only the failure branch may still use it.
  const bool lancee =
      lancer_travail([commande, partagee] { executer_tache(*commande, std::move(*partagee)); });
  if (!lancee) repondre(*partagee->repondeur, echec(choisir(MSG_AUCUN_TRAVAILLEUR)));
  return true;
}

std::string texte_commande_introuvable(std::string_view nom) {
  return fmt::format("Command {} not found", nom);
}

// A null message picks the shorter sentence. With "etat" and "disk full" the text is: the task of
// the command `etat` ended abnormally with the message "disk full".
std::string texte_fin_anormale(std::string_view commande, const char* message) {
  if (message == nullptr) return fmt::format("the task of the command `{}` ended abnormally", commande);
  return fmt::format("the task of the command `{}` ended abnormally with the message \"{}\"", commande,
                     message);
}

}  // namespace lanceur
