/*
 * Fetches the game's publication records over HTTP and turns each failure into a message for the
 * player. Control runs in layers: a GET that yields the body as text, the header's template that
 * parses this text into a record, and the manifest reader, which chains two such reads. The
 * version record comes first because it names the manifest. No state is kept between calls, and an
 * error from a lower layer goes up with its wording unchanged.
 */
#include "installation/protocole.h"

#include <fmt/format.h>

#include <algorithm>

#include "installation/adresse_serveur.h"
#include "installation/lecture_manifeste.h"
#include "main/services/empreinte.h"
#include "main/services/langue.h"

namespace lanceur {
namespace {

constexpr Paire MSG_ADRESSE_MANIFESTE_REFUSEE{"manifest address refused", "adresse de manifeste refusée"};
constexpr Paire MSG_MANIFESTE_ABIME{"damaged manifest (invalid checksum)",
                                    "manifeste abîmé (empreinte invalide)"};

// The views point to string literals, so they stay valid after the call. No 2xx code has a case:
// 204 would give the default phrase, but here only statuses that failed statut_reussi are worded.
std::string_view phrase_statut(std::uint16_t statut) {
  switch (statut) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 102: return "Processing";
    case 103: return "Early Hints";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 425: return "Too Early";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    default: return "<unknown status code>";
  }
}

// Judges the text alone, with nothing decoded or resolved. ".." counts anywhere, even inside a
// component: "v1..2.json" is refused, "jeux/v12.json" passes.
bool nom_manifeste_refuse(std::string_view nom) {
  if (nom.find("..") != std::string_view::npos) return true;
  // Must precede front(), which is undefined on an empty view.
  if (nom.empty()) return false;
  return nom.front() == '/' || nom.find(':') != std::string_view::npos;
}

}  // namespace

std::string texte_statut(std::uint16_t statut) { return fmt::format("{} {}", statut, phrase_statut(statut)); }

Resultat<std::string> recevoir_corps(const ClientHttp& client, std::string_view adresse,
                                     std::uint64_t plafond) {
  // The cap goes in with the request, since lire_corps takes none.
  auto reponse = client.envoyer(adresse, plafond);
  if (!reponse) return echec(choisir(MSG_SERVEUR_MUET, reponse.error()));
  if (!statut_reussi(reponse->statut()))
    return echec(choisir(MSG_SERVEUR_REPOND, texte_statut(reponse->statut())));
  auto corps = reponse->lire_corps();
  if (!corps) return echec(choisir(MSG_REPONSE_ILLISIBLE, corps.error()));
  // Moved rather than copied: a manifest's body may reach 256 MiB.
  return std::move(*corps);
}

Resultat<VersionServeur> lire_version_serveur(const ClientHttp& client, std::string_view adresse) {
  return lire_enregistrement_serveur(client, adresse, description_version_serveur(), PLAFOND_VERSION_SERVEUR);
}

Resultat<Manifeste> lire_manifeste_serveur(const ClientHttp& client) {
  const auto version = lire_version_serveur(client, ADRESSE_SERVEUR.lire() + "version.json");
  if (!version) return echec(version.error());
  if (nom_manifeste_refuse(version->manifeste)) return echec(choisir(MSG_ADRESSE_MANIFESTE_REFUSEE));
  // The name is appended to the base as plain text, with no separator added, so the base has to
  // bring its own final "/".
  auto manifeste = lire_enregistrement_serveur(client, ADRESSE_SERVEUR.lire() + version->manifeste,
                                               description_manifeste(), PLAFOND_MANIFESTE);
  if (!manifeste) return echec(manifeste.error());
  // One malformed hash rejects the whole manifest, while a manifest without files passes. The
  // check comes before any planning, where these hashes serve as index keys and name the cache's
  // "<h>.zst" files.
  for (const Fichier& fichier : manifeste->fichiers) {
    for (const Morceau& morceau : fichier.morceaux) {
      if (!est_empreinte_texte(morceau.h)) return echec(choisir(MSG_MANIFESTE_ABIME));
    }
  }
  return manifeste;
}

}  // namespace lanceur
