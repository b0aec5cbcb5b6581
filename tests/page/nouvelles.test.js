// The news list: both formats, long local dates, plain-text insertion, the
// placeholders, and the fallbacks between the two languages.
"use strict";

const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const s = require("./soutien");

s.exigerNavigateur();

let navigateur;
let serveur;
before(async () => {
  serveur = await s.demarrerServeur();
  navigateur = await s.lancerNavigateur();
});
after(async () => {
  await navigateur?.close();
  serveur?.fermer();
});

// The list as a tree of plain values, so that every case is one comparison.
function lireNouvelles(page) {
  return page.evaluate(() => Array.from(document.getElementById("nouvelles").children, (li) => {
    if (li.classList.contains("vide")) return { vide: li.textContent };
    return Array.from(li.children, (el) => {
      if (el.tagName === "UL") return Array.from(el.children, (p) => p.textContent);
      const nom = el.tagName.toLowerCase() + (el.className ? "." + el.className.split(" ").join(".") : "");
      return { [nom]: el.textContent, ...(el.children.length ? { enfants: el.children.length } : {}) };
    });
  }));
}

const RECENTE = {
  date: "2026-12-14",
  version: "1.2.0",
  en: {
    titre: "Winter winds",
    nouveau: ["Snow over the Alps", "Night flights"],
    ameliore: [],
    corrige: ["The map no longer <b>freezes</b>"],
  },
  fr: {
    titre: "Vents d'hiver",
    nouveau: ["La neige sur les Alpes"],
    ameliore: ["Des nuages plus fins"],
    corrige: [],
  },
};
const ANCIENNE = { date: "2026-01-03", titre: "<img src=x onerror=alert(1)>Bienvenue", texte: "Première <i>version</i> d'essai." };

const CAS = [
  ["both formats in English", [RECENTE, ANCIENNE], "en", [
    [{ time: "14 December 2026" }, { h3: "Winter winds" },
      { "h4.rubrique.nouveau": "New" }, ["Snow over the Alps", "Night flights"],
      { "h4.rubrique.corrige": "Fixed" }, ["The map no longer <b>freezes</b>"]],
    [{ time: "3 January 2026" }, { h3: "<img src=x onerror=alert(1)>Bienvenue" }, { p: "Première <i>version</i> d'essai." }],
  ]],
  ["both formats in French", [RECENTE, ANCIENNE], "fr", [
    [{ time: "14 décembre 2026" }, { h3: "Vents d'hiver" },
      { "h4.rubrique.nouveau": "Nouveau" }, ["La neige sur les Alpes"],
      { "h4.rubrique.ameliore": "Amélioré" }, ["Des nuages plus fins"]],
    [{ time: "3 janvier 2026" }, { h3: "<img src=x onerror=alert(1)>Bienvenue" }, { p: "Première <i>version</i> d'essai." }],
  ]],
  ["a missing variant falls back to the other language", [{ date: "2026-06-30", fr: { titre: "Seulement en français", corrige: ["Un bogue"] } }], "en", [
    [{ time: "30 June 2026" }, { h3: "Seulement en français" }, { "h4.rubrique.corrige": "Fixed" }, ["Un bogue"]],
  ]],
  ["elements without anything still make items", [null, 7, {}, { en: { titre: "" } }], "en", [
    [{ time: "" }, { h3: "" }], [{ time: "" }, { h3: "" }], [{ time: "" }, { h3: "" }], [{ time: "" }, { h3: "" }],
  ]],
  ["a date not of the form YYYY-MM-DD is shown as given", [{ date: "bientôt", titre: "Plus tard" }], "en", [
    [{ time: "bientôt" }, { h3: "Plus tard" }],
  ]],
  ["an empty list", [], "en", [{ vide: "No news for now." }]],
  ["an empty list in French", [], "fr", [{ vide: "Pas de nouvelles pour l'instant." }]],
  ["an answer that is not a list", { titre: "pas une liste" }, "en", [{ vide: "No news for now." }]],
];

test("news list", { concurrency: 4 }, async (t) => {
  const essais = CAS.map(([nom, reponse, langue, attendu]) => t.test(nom, async () => {
    const { page, fermer } = await s.ouvrir(navigateur, serveur.base, { langue, reponses: { nouvelles: { ok: reponse } } });
    assert.deepEqual(await lireNouvelles(page), attendu);
    assert.equal(await page.evaluate(() => document.querySelectorAll("#nouvelles img, #nouvelles b, #nouvelles i").length), 0,
      "news texts are never markup");
    await fermer();
  }));
  essais.push(t.test("a failure shows the empty list; the placeholder until an answer", async () => {
    const { page, fermer } = await s.ouvrir(navigateur, serveur.base, { reponses: { nouvelles: "attendre" } });
    assert.deepEqual(await lireNouvelles(page), [{ vide: "Loading…" }]);
    await page.click('[data-langue="fr"]');
    await s.calme(page);
    assert.deepEqual(await lireNouvelles(page), [{ vide: "Chargement…" }]);
    await page.evaluate(() => window.__pont.repondre("nouvelles", { erreur: "le serveur répond 404 Not Found" }));
    await s.calme(page);
    assert.deepEqual(await lireNouvelles(page), [{ vide: "Pas de nouvelles pour l'instant." }]);
    await fermer();
  }));
  essais.push(t.test("dates stay on their day far from Greenwich", async () => {
    const { page, fermer } = await s.ouvrir(navigateur, serveur.base, {
      fuseau: "Pacific/Pago_Pago", reponses: { nouvelles: { ok: [{ date: "2026-12-14", titre: "x" }] } },
    });
    assert.deepEqual((await lireNouvelles(page))[0][0], { time: "14 December 2026" });
    await fermer();
  }));
  essais.push(t.test("a language switch redraws the list", async () => {
    const { page, fermer } = await s.ouvrir(navigateur, serveur.base, { reponses: { nouvelles: { ok: [RECENTE] } } });
    await page.click('[data-langue="fr"]');
    await s.calme(page);
    assert.deepEqual((await lireNouvelles(page))[0].slice(0, 2), [{ time: "14 décembre 2026" }, { h3: "Vents d'hiver" }]);
    await fermer();
  }));
  await Promise.all(essais);
});
