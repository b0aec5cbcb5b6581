#include "installation/telechargement.h"

#include <zstd.h>

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>

#include "installation/adresse_serveur.h"
#include "installation/decodage_zstd.h"
#include "installation/protocole.h"
#include "main/services/empreinte.h"
#include "main/services/erreurs.h"
#include "main/services/langue.h"
#include "main/services/message_exception.h"
#include "systeme/dossiers_connus.h"
#include "systeme/entrees.h"
#include "systeme/fichiers.h"

namespace lanceur {

namespace {

constexpr Paire MSG_DOSSIER_TELECHARGEMENT{"download folder failed ({})",
                                           "dossier de téléchargement impossible ({})"};
constexpr Paire MSG_MORCEAU_ILLISIBLE{"unreadable piece ({})", "morceau illisible ({})"};
constexpr Paire MSG_MORCEAU_ABIME{"piece damaged during the transfer", "morceau abîmé pendant le transfert"};
constexpr Paire MSG_TELECHARGEMENT_IMPOSSIBLE{"download failed: {}", "téléchargement impossible : {}"};

}  // namespace

namespace fs = std::filesystem;

namespace {

constexpr std::string_view ETAPE = "telechargement";

void noter_erreur(PartageTelechargement& partage, std::string texte) {
  std::lock_guard verrou(partage.verrou_erreur);
  partage.erreur = std::move(texte);
}

bool erreur_notee(PartageTelechargement& partage) {
  std::lock_guard verrou(partage.verrou_erreur);
  return partage.erreur.has_value();
}

// The emptiness test and the removal share one lock, so two workers can't take the same entry. The
// queue is filled before the workers start and never refilled, so nothing returned means the work
// is over.
std::optional<Morceau> prendre(PartageTelechargement& partage) {
  std::lock_guard verrou(partage.verrou_file);
  if (partage.file.empty()) return std::nullopt;
  Morceau m = std::move(partage.file.front());
  partage.file.pop_front();
  return m;
}

void travailler(PartageTelechargement& partage) {
  try {
    while (!erreur_notee(partage)) {
      const auto morceau = prendre(partage);
      if (!morceau) return;
      const auto r =
          telecharger_morceau(partage.client, *morceau, partage.dossier_telechargement, partage.attente);
      if (!r) {
        noter_erreur(partage, r.error());
        return;
      }
      const std::uint64_t fait = partage.fait.fetch_add(morceau->z) + morceau->z;
      signaler_progression(partage.suivi, ETAPE, fait, partage.total, false);
    }
  } catch (const std::exception& e) {
    // Memory exhausted, most likely: the phase fails instead of the process.
    const char* message = message_exception(e);
    noter_erreur(partage,
                 choisir(MSG_TELECHARGEMENT_IMPOSSIBLE, message != nullptr ? message : "unexpected failure"));
  }
}

}  // namespace

std::uint64_t plafond_corps_morceau(const Morceau& morceau) {
  // The bound is never below the size itself: past the cap, so is the bound.
  if (morceau.t >= PLAFOND_CORPS_MORCEAU) return PLAFOND_CORPS_MORCEAU;
  return std::min<std::uint64_t>(ZSTD_compressBound(static_cast<std::size_t>(morceau.t)),
                                 PLAFOND_CORPS_MORCEAU);
}

std::string message_ecriture_impossible(const std::error_code& erreur) {
  return choisir(Paire{"can't write the file ({})", "écriture impossible ({})"},
                 decrire_erreur_fichier(erreur));
}

void attendre_vraiment(std::chrono::seconds duree) { std::this_thread::sleep_for(duree); }

fs::path chemin_morceau_cache(const fs::path& dossier_telechargement, const Morceau& morceau) {
  return dossier_telechargement / (morceau.h + ".zst");
}

Resultat<std::string> decoder_morceau(std::string_view compresse, const Morceau& morceau) {
  auto decode = decoder_zstd(compresse, morceau.t);
  if (!decode) {
    if (decode.error().trop_long) return echec(choisir(MSG_MORCEAU_ABIME));
    return echec(choisir(MSG_MORCEAU_ILLISIBLE, decode.error().texte));
  }
  // The size is compared first, so a short result is refused without being hashed.
  if (decode->size() != morceau.t || calculer_empreinte(*decode) != morceau.h)
    return echec(choisir(MSG_MORCEAU_ABIME));
  return std::move(*decode);
}

Resultat<void> telecharger_morceau(const ClientHttp& client, const Morceau& morceau,
                                   const fs::path& dossier_telechargement, const Attente& attente) {
  const fs::path final = chemin_morceau_cache(dossier_telechargement, morceau);
  if (existe(final)) return {};

  const std::string adresse =
      ADRESSE_SERVEUR.lire() + "morceaux/" + morceau.h.substr(0, 2) + "/" + morceau.h + ".zst";
  std::string derniere_erreur;
  for (int essai = 0; essai < ESSAIS_MORCEAU; ++essai) {
    if (essai > 0) attente(std::chrono::seconds(2 * essai));
    // A body longer than any frame of `t` bytes is a damaged piece.
    auto reponse = client.envoyer(adresse, plafond_corps_morceau(morceau));
    if (!reponse) {
      derniere_erreur = reponse.error();
      continue;
    }
    if (!statut_reussi(reponse->statut())) {
      derniere_erreur = choisir(MSG_SERVEUR_REPOND, texte_statut(reponse->statut()));
      continue;
    }
    auto corps = reponse->lire_corps();
    if (!corps) {
      derniere_erreur = reponse->trop_long() ? choisir(MSG_MORCEAU_ABIME) : corps.error();
      continue;
    }
    if (auto decode = decoder_morceau(*corps, morceau); !decode) {
      derniere_erreur = decode.error();
      continue;
    }
    const fs::path partiel = dossier_telechargement / fmt::format("{}.part{}", morceau.h, id_processus());
    if (const std::error_code e = ecrire_fichier_entier(partiel, *corps))
      return echec(message_ecriture_impossible(e));
    if (const std::error_code e = renommer(partiel, final)) return echec(message_ecriture_impossible(e));
    return {};
  }
  return echec(choisir(MSG_TELECHARGEMENT_IMPOSSIBLE, derniere_erreur));
}

Resultat<void> telecharger_morceaux(const ClientHttp& client, std::vector<Morceau> morceaux,
                                    const fs::path& dossier_telechargement, SuiviProgression& suivi,
                                    const Attente& attente) {
  std::error_code ec;
  ec = creer_dossiers(dossier_telechargement);
  if (ec) return echec(choisir(MSG_DOSSIER_TELECHARGEMENT, decrire_erreur_fichier(ec)));

  PartageTelechargement partage(client, dossier_telechargement, suivi, attente);
  for (Morceau& m : morceaux) {
    partage.total += m.z;
    partage.file.push_back(std::move(m));
  }
  signaler_progression(suivi, ETAPE, 0, partage.total, true);
  {
    std::vector<std::jthread> travailleurs;
    try {
      for (int i = 0; i < NOMBRE_TRAVAILLEURS; ++i) travailleurs.emplace_back(travailler, std::ref(partage));
    } catch (const std::system_error& e) {
      // The workers already started see this and stop; all are joined below.
      noter_erreur(partage, choisir(MSG_TELECHARGEMENT_IMPOSSIBLE, e.what()));
    }
  }
  if (partage.erreur) return echec(std::move(*partage.erreur));
  signaler_progression(suivi, ETAPE, partage.total, partage.total, true);
  return {};
}

}  // namespace lanceur
