/*
 * Builds the two scripts that link the page to the host. The first installs a frozen bridge object
 * whose calls post a message and turn the tagged reply into a resolved or rejected promise. The
 * second, made anew for an event, calls that object's hidden entry, which passes the parsed
 * payload to the subscribers.
 */
#include "fenetre/gtk/pont.h"

#include "fenetre/configuration.h"
#include "main/services/json.h"

namespace lanceur {

namespace {

// Missing arguments are posted as the text "null", so the host always receives a string. Event
// delivery walks a copy of the subscriber set, so a handler may unsubscribe during the call, and
// one that throws does not stop the others.
constexpr std::string_view MODELE_PONT = R"((() => {
  "use strict";
  const canal = globalThis.webkit && globalThis.webkit.messageHandlers &&
                globalThis.webkit.messageHandlers.lanceur;
  if (!canal) return;
  const texte = (e) => (e instanceof Error ? e.message : String(e));
  const ecouteurs = new Map();
  const pont = {
    invoke(commande, args) {
      let argumentsJson;
      try {
        argumentsJson = JSON.stringify(args === undefined ? null : args);
      } catch (e) {
        return Promise.reject(texte(e));
      }
      if (argumentsJson === undefined) argumentsJson = "null";
      let envoi;
      try {
        envoi = canal.postMessage({ commande: String(commande), arguments: argumentsJson });
      } catch (e) {
        return Promise.reject(texte(e));
      }
      return Promise.resolve(envoi).then(
        (r) => {
          if (typeof r !== "string" || r.length === 0) throw "invalid answer from the host";
          if (r[0] !== "R") throw r.slice(1);
          try {
            return JSON.parse(r.slice(1));
          } catch (e) {
            throw texte(e);
          }
        },
        (e) => {
          throw texte(e);
        });
    },
    listen(evenement, gestionnaire) {
      const nom = String(evenement);
      if (typeof gestionnaire !== "function") return Promise.reject("the handler is not a function");
      if (!ecouteurs.has(nom)) ecouteurs.set(nom, new Set());
      const abonne = (ev) => gestionnaire(ev);
      ecouteurs.get(nom).add(abonne);
      return Promise.resolve(() => {
        const liste = ecouteurs.get(nom);
        if (liste) liste.delete(abonne);
      });
    },
  };
  Object.defineProperty(pont, "_evenement", {
    value(nom, chargeJson) {
      const liste = ecouteurs.get(nom);
      if (!liste) return;
      let payload;
      try {
        payload = JSON.parse(chargeJson);
      } catch (e) {
        return;
      }
      for (const abonne of [...liste]) {
        try {
          abonne({ event: nom, payload });
        } catch (e) {
          console.error(e);
        }
      }
    },
  });
  Object.freeze(pont);
  Object.defineProperty(globalThis, "@PONT@", { value: pont, enumerable: false, configurable: false, writable: false });
})();
)";

}  // namespace

std::string script_pont() {
  std::string script(MODELE_PONT);
  const std::string_view marque = "@PONT@";
  // The marker must stay in the template: without it find returns npos and replace throws.
  script.replace(script.find(marque), marque.size(), NOM_PONT);
  return script;
}

// The "&&" guard makes the script do nothing on a page without the bridge. An event "x" with
// payload [1] ends as _evenement("x", "[1]");
std::string script_evenement(std::string_view evenement, std::string_view charge_json) {
  std::string script = "globalThis.";
  script += NOM_PONT;
  script += " && globalThis.";
  script += NOM_PONT;
  script += "._evenement(";
  ecrire_chaine_json(script, evenement);
  script += ", ";
  ecrire_chaine_json(script, charge_json);
  script += ");";
  return script;
}

}  // namespace lanceur
