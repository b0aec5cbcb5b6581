// The shell's test page: runs the scenario the test program names and
// reports what it saw through the bridge, one "rapport" per fact.
"use strict";

const pont = globalThis.__LANCEUR__;
const violations = [];
document.addEventListener("securitypolicyviolation", (e) => violations.push(e.effectiveDirective));

function rapport(nom, valeur) {
  return pont.invoke("rapport", { nom, valeur: String(valeur) });
}

async function rejet(promesse) {
  try {
    return "resolue " + JSON.stringify(await promesse);
  } catch (e) {
    return typeof e + " " + e;
  }
}

async function page() {
  await rapport("script_en_ligne", window.scriptEnLigne === true);
  let evaluation = "permise";
  try {
    eval("1");
  } catch (e) {
    evaluation = "refusee";
  }
  await rapport("eval", evaluation);
  await rapport("style", getComputedStyle(document.getElementById("texte")).color);
  await rapport("connexion", await rejet(fetch("http://127.0.0.1:9/")).then((r) => r.split(" ")[0]));
  await rapport("violations", [...new Set(violations)].sort().join(","));
  await rapport("echo", JSON.stringify(await pont.invoke("echo", { a: 1, b: ["é\u2028\"", null] })));
  await rapport("sans_arguments", JSON.stringify(await pont.invoke("echo")));
  await rapport("echec", await rejet(pont.invoke("echec", {})));
  await rapport("inconnue", await rejet(pont.invoke("inconnue", {})));
  await rapport("json_invalide", (await rejet(pont.invoke("json_invalide", {}))).split(" ")[0]);
  await rapport("tard", await rejet(pont.invoke("tard", {})));
  const recus = [];
  await pont.listen("suite", (ev) => recus.push(ev.payload.n));
  const fin = new Promise((r) => pont.listen("suite_fin", (ev) => r(ev)));
  await pont.invoke("evenements", { n: 300 });
  const dernier = await fin;
  let attendus = [];
  for (let i = 0; i < 300; i++) attendus.push(i);
  await rapport("evenements", recus.join(",") === attendus.join(",") ? "dans l'ordre" : recus.join(","));
  await rapport("charge", JSON.stringify(dernier));
}

async function principal() {
  const scenario = await pont.invoke("scenario", {});
  if (scenario === "page") {
    await page();
    await pont.invoke("quitter", {});
    return;
  }
  if (scenario === "sortie") {
    await pont.invoke("quitter", {});
    return;
  }
  if (scenario === "dossier") {
    await pont.invoke("pret", {});
    await rapport("choix", JSON.stringify(await pont.invoke("choisir", {})));
    await rapport("choix", JSON.stringify(await pont.invoke("choisir", {})));
  }
  if (scenario === "long") {
    await pont.invoke("pret", {});
    await pont.invoke("long", {});
    await rapport("long", "termine");
  }
  if (scenario === "minimiser") {
    document.addEventListener("click", async () => {
      await rapport("minimiser", JSON.stringify(await pont.invoke("minimiser", {})));
    });
  }
  await pont.invoke("pret", {});
}

principal().catch((e) => rapport("erreur", e));
