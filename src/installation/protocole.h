// The game server's protocol: the success rule, the status text, the message
// pairs every server reader shares, and the readers of the game's version
// record and manifest.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "installation/client_http.h"
#include "installation/manifeste.h"
#include "main/services/langue.h"
#include "main/services/lecture_json.h"
#include "main/services/resultat.h"

namespace lanceur {

// Placeholder: the client's error text.
inline constexpr Paire MSG_SERVEUR_MUET{"the server isn't answering ({})", "le serveur ne répond pas ({})"};
// Placeholder: `texte_statut` of the code.
inline constexpr Paire MSG_SERVEUR_REPOND{"the server answers {}", "le serveur répond {}"};
// Placeholder: the client's error text.
inline constexpr Paire MSG_REPONSE_ILLISIBLE{"unreadable answer from the server ({})",
                                             "réponse illisible du serveur ({})"};

// Caps on the bodies of the game's records, past which a body is unreadable
// exactly as one that does not parse. The version record is a few dozen
// bytes. A manifest takes about 300 to 400 bytes per file (path, digest and
// one or two pieces of about 110 bytes each), so 100,000 files make some
// 40 MB: the cap leaves six times that, and a piece list of two million
// pieces besides.
inline constexpr std::uint64_t PLAFOND_VERSION_SERVEUR = 1 << 20;
inline constexpr std::uint64_t PLAFOND_MANIFESTE = 256 << 20;

// An answer counts when its status lies in 200..299; redirects do not.
constexpr bool statut_reussi(std::uint16_t statut) { return statut >= 200 && statut <= 299; }

// "404 Not Found"; a code without a phrase: "499 <unknown status code>".
std::string texte_statut(std::uint16_t statut);

// One GET whose body is wanted whole: `MSG_SERVEUR_MUET` when the request
// can't be sent, `MSG_SERVEUR_REPOND` for a status outside 2xx (the body is
// then not read), `MSG_REPONSE_ILLISIBLE` when the body can't be read or
// passes `plafond` bytes. Messages are worded in the language set when the
// failure happens.
Resultat<std::string> recevoir_corps(const ClientHttp& client, std::string_view adresse,
                                     std::uint64_t plafond);

// `recevoir_corps`, then the body read as a `T` by the strict record rules;
// a refused body gives `MSG_REPONSE_ILLISIBLE` with "error decoding response
// body", without the reason.
template <typename T>
Resultat<T> lire_enregistrement_serveur(const ClientHttp& client, std::string_view adresse,
                                        const DescriptionJson<T>& description, std::uint64_t plafond) {
  const auto corps = recevoir_corps(client, adresse, plafond);
  if (!corps) return echec(corps.error());
  auto enregistrement = lire_json(*corps, description);
  if (!enregistrement) return echec(choisir(MSG_REPONSE_ILLISIBLE, PHRASE_CORPS));
  return std::move(*enregistrement);
}

// The version record at `adresse` (a whole address).
Resultat<VersionServeur> lire_version_serveur(const ClientHttp& client, std::string_view adresse);

// The game's current manifest: "version.json" under the base, the manifest
// it names (refused with `MSG_ADRESSE_MANIFESTE_REFUSEE` when the name holds
// "..", starts with "/" or holds ":", before any second request; an empty
// name is the base itself), then every piece hash checked to be 64 lower-case
// hexadecimal characters (`MSG_MANIFESTE_ABIME`). Nothing else is tested.
Resultat<Manifeste> lire_manifeste_serveur(const ClientHttp& client);

}  // namespace lanceur
