// Shared fixture of the page tests: the page's files served from 127.0.0.1
// with the window shell's content security policy, a headless Debian
// chromium, and a scripted stand-in for the host bridge, injected before the
// page's own script runs.
"use strict";

const fs = require("node:fs");
const http = require("node:http");
const path = require("node:path");
const assert = require("node:assert/strict");

const CHROMIUM = process.env.LANCEUR_CHROMIUM || "/usr/bin/chromium";
const POLITIQUE =
  "default-src 'self'; img-src 'self' data:; style-src 'self'; font-src 'self'; script-src 'self'; connect-src 'self'";
const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".woff2": "font/woff2",
  ".jpg": "image/jpeg",
};

// Exits with CTest's skip code when the browser is not there.
function exigerNavigateur() {
  if (!fs.existsSync(CHROMIUM)) {
    console.log(`page tests skipped: no browser at ${CHROMIUM}`);
    process.exit(77);
  }
}

function fichiersDeLaPage() {
  const liste = process.env.LANCEUR_PAGE_FICHIERS_JSON;
  assert.ok(liste, "LANCEUR_PAGE_FICHIERS_JSON must name the build's list of page files");
  return JSON.parse(fs.readFileSync(liste, "utf8"));
}

function demarrerServeur() {
  const fichiers = fichiersDeLaPage();
  const serveur = http.createServer((requete, reponse) => {
    const cle = new URL(requete.url, "http://127.0.0.1").pathname;
    if (cle === "/favicon.ico") {
      // Browsers ask for it by themselves; the page has none.
      reponse.writeHead(204);
      reponse.end();
      return;
    }
    const fichier = fichiers[cle];
    if (!fichier) {
      reponse.writeHead(404, { "Content-Security-Policy": POLITIQUE });
      reponse.end();
      return;
    }
    reponse.writeHead(200, {
      "Content-Type": TYPES[path.extname(fichier)] || "application/octet-stream",
      "Content-Security-Policy": POLITIQUE,
      "Cache-Control": "no-store",
    });
    reponse.end(fs.readFileSync(fichier));
  });
  return new Promise((resoudre) => {
    serveur.listen(0, "127.0.0.1", () => {
      resoudre({ base: `http://127.0.0.1:${serveur.address().port}`, fermer: () => serveur.close() });
    });
  });
}

async function lancerNavigateur() {
  const { chromium } = require("playwright-core");
  const args = [
    "--disable-gpu",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--no-first-run",
  ];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  return chromium.launch({ executablePath: CHROMIUM, headless: true, args });
}

// A state record of an installed, up-to-date game; cases change what they need.
const ETAT = Object.freeze({
  installe: true,
  marque: true,
  version_locale: "1.2.0",
  version_serveur: "1.2.0",
  a_telecharger: 0,
  taille_jeu: 4200000000,
  besoin: 0,
  libre: 120000000000,
  taille_installee: 4300000000,
  hors_ligne: false,
  dossier: "/home/joueur/.local/share/cloudmere/jeu",
  dossier_defaut: true,
  jeu_lance: false,
  lanceur: "0.4.0",
});

const REPONSES = Object.freeze({
  regler_langue: { ok: null },
  etat: { ok: ETAT },
  apercu: { ok: { version_serveur: "1.2.0", jeu_lance: false } },
  nouvelles: { ok: [] },
  serveur_etat: { ok: { en_ligne: true, joueurs: 12, joueurs_max: 64, version: "0.9.1", ecart: 3 } },
  lanceur_verifier: { ok: null },
});

// Runs in the page before its script. Each command's answer is looked up in
// `reponses`: {ok: value} resolves, {erreur: text} rejects, a list gives its
// answers in turn (the last one repeating), "attendre" (or no entry) leaves
// the call pending until the test answers it with __pont.repondre.
function installerPont(scenario) {
  if (scenario.langue !== undefined) localStorage.setItem("langue", scenario.langue);
  if (scenario.sansPont) return;
  const reponses = scenario.reponses;
  const rangs = {};
  const appels = [];
  const journal = [];  // commands and subscriptions, in the order the page made them
  const enAttente = [];
  const ecouteurs = {};
  const conclure = (spec, resoudre, rejeter) => {
    if (spec && Object.prototype.hasOwnProperty.call(spec, "erreur")) rejeter(spec.erreur);
    else resoudre(spec && spec.ok !== undefined ? spec.ok : null);
  };
  window.__pont = {
    appels,
    journal,
    enAttente,
    definir(commande, spec) {
      reponses[commande] = spec;
      rangs[commande] = 0;
    },
    repondre(commande, spec) {
      const i = enAttente.findIndex((a) => a.commande === commande);
      if (i < 0) return false;
      const [appel] = enAttente.splice(i, 1);
      conclure(spec, appel.resoudre, appel.rejeter);
      return true;
    },
    emettre(nom, payload) {
      for (const gestionnaire of ecouteurs[nom] || []) gestionnaire({ event: nom, id: 0, payload });
    },
    ecoutes: () => Object.keys(ecouteurs),
  };
  window.__LANCEUR__ = {
    invoke(commande, args) {
      appels.push({ commande, args: args === undefined ? undefined : JSON.parse(JSON.stringify(args)) });
      journal.push(commande);
      return new Promise((resoudre, rejeter) => {
        let spec = reponses[commande];
        if (Array.isArray(spec)) {
          const rang = rangs[commande] || 0;
          rangs[commande] = rang + 1;
          spec = spec[Math.min(rang, spec.length - 1)];
        }
        if (spec === undefined || spec === "attendre") enAttente.push({ commande, args, resoudre, rejeter });
        else conclure(spec, resoudre, rejeter);
      });
    },
    listen(nom, gestionnaire) {
      journal.push(`listen ${nom}`);
      (ecouteurs[nom] ||= []).push(gestionnaire);
      return Promise.resolve(() => {});
    },
  };
}

const DEBUT = Date.parse("2026-12-21T09:00:00Z");

// Opens the page in a fresh context. options: reponses (merged over REPONSES),
// sansPont, langue (stored before load), taille {width, height}, sombre.
// The page's clock is fake and paused, so timers fire only when a test moves it.
async function ouvrir(navigateur, base, options = {}) {
  const contexte = await navigateur.newContext({
    viewport: options.taille || { width: 1040, height: 640 },
    colorScheme: options.sombre ? "dark" : "light",
    locale: "en-GB",
    timezoneId: options.fuseau || "Europe/Paris",
  });
  const page = await contexte.newPage();
  const erreurs = [];
  page.on("pageerror", (e) => erreurs.push(String(e)));
  page.on("console", (m) => {
    if (m.type() === "error") erreurs.push(m.text());
  });
  await page.clock.install({ time: DEBUT });
  const scenario = {
    sansPont: options.sansPont === true,
    langue: options.langue,
    reponses: { ...REPONSES, ...(options.reponses || {}) },
  };
  await page.addInitScript(installerPont, scenario);
  await page.goto(`${base}/index.html`);
  await page.clock.pauseAt(DEBUT + 5000);
  await calme(page);
  const fermer = async () => {
    await contexte.close();
    assert.deepEqual(erreurs, [], "the page logged errors");
  };
  return { page, contexte, erreurs, fermer };
}

// Lets every pending promise of the page settle (answers are given at once,
// so one round trip through the page's task queue is enough).
async function calme(page) {
  await page.evaluate(() => new Promise((r) => queueMicrotask(r)));
  await page.evaluate(() => null);
}

// Waits, bounded, until fn (run in the page) returns a truthy value.
async function attendre(page, fn, arg, delaiMs = 5000) {
  const fin = Date.now() + delaiMs;
  for (;;) {
    const valeur = await page.evaluate(fn, arg);
    if (valeur) return valeur;
    if (Date.now() > fin) throw new Error(`condition not met in ${delaiMs} ms: ${fn}`);
    await new Promise((r) => setImmediate(r));
  }
}

// What the player sees in the bottom bar.
function ecran(page) {
  return page.evaluate(() => {
    const message = document.getElementById("message");
    const bouton = document.getElementById("b-principal");
    const jauge = document.getElementById("jauge");
    return {
      message: message.textContent,
      erreur: message.classList.contains("erreur"),
      detail: document.getElementById("detail").textContent,
      bouton: bouton.textContent,
      actif: !bouton.disabled,
      action: bouton.dataset.action ?? "",
      vert: bouton.classList.contains("jouer"),
      jauge: jauge.hidden ? null : document.getElementById("jauge-plein").style.width,
    };
  });
}

function appels(page, commande) {
  return page.evaluate((c) => window.__pont.appels.filter((a) => !c || a.commande === c), commande);
}

module.exports = {
  exigerNavigateur,
  demarrerServeur,
  lancerNavigateur,
  ouvrir,
  calme,
  attendre,
  ecran,
  appels,
  ETAT,
  REPONSES,
  DEBUT,
};
