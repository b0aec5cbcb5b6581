// The state display, the size format, the server badge, the launcher-update
// banner and the page without a bridge.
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

const ouvrir = (options) => s.ouvrir(navigateur, serveur.base, options);
const NNBSP = "\u202f";
const ABSENT = { installe: false, marque: false, version_locale: null, taille_installee: 0 };

// One row per case of the state display, first match wins: the state, then
// the English and French screens.
const ETATS = [
  {
    nom: "1 offline, installed",
    etat: { hors_ligne: true, version_serveur: null, besoin: 9e12, libre: null },
    en: ["Can't reach the server.", "You can play version 1.2.0, but the map needs the internet.", "Play"],
    fr: ["Serveur injoignable.", "Tu peux jouer avec la version 1.2.0, mais la carte a besoin d'internet.", "Jouer"],
    erreur: true, action: "jouer", vert: true,
  },
  {
    nom: "2 offline, not installed",
    etat: { ...ABSENT, hors_ligne: true, version_serveur: null, libre: null },
    en: ["Can't reach the server.", "Check your internet connection, then try again.", "Try again"],
    fr: ["Serveur injoignable.", "Vérifie ta connexion à internet, puis réessaie.", "Réessayer"],
    erreur: true, action: "verifier", vert: false,
  },
  {
    nom: "3 not installed, drive unknown",
    etat: { ...ABSENT, libre: null, besoin: 5300000000 },
    en: ["The drive for this folder can't be found.", "Plug the drive in, or choose another folder.", "Install"],
    fr: ["Le disque de ce dossier est introuvable.", "Branche le disque, ou choisis un autre dossier.", "Installer"],
    erreur: true, action: "", vert: false,
  },
  {
    nom: "4 not installed, short of space",
    etat: { ...ABSENT, besoin: 5300000000, libre: 2000000000 },
    en: ["Not enough space on this drive.",
      "The installation needs 5.3 GB free, there is 2.0 GB left. Choose another folder.", "Install"],
    fr: ["Pas assez de place sur ce disque.",
      "Il faut 5,3 Go de libre pour l'installation, il reste 2,0 Go. Choisis un autre dossier.", "Installer"],
    erreur: true, action: "", vert: false,
  },
  {
    nom: "5 not installed",
    etat: { ...ABSENT, a_telecharger: 1800000000, besoin: 6100000000 },
    en: ["The game isn't installed yet.", "Version 1.2.0 · 1.8 GB to download, 4.2 GB on disk.", "Install"],
    fr: ["Le jeu n'est pas encore installé.", "Version 1.2.0 · 1,8 Go à télécharger, 4,2 Go sur le disque.", "Installer"],
    erreur: false, action: "installer", vert: false,
  },
  {
    nom: "6 update while the game runs",
    etat: { version_locale: "1.1.0", jeu_lance: true, besoin: 9e11, libre: 1000 },
    en: ["New version 1.2.0 available.", "Close the game to update it.", "Update"],
    fr: ["Nouvelle version 1.2.0 disponible.", "Ferme le jeu pour le mettre à jour.", "Mettre à jour"],
    erreur: false, action: "", vert: false,
  },
  {
    nom: "7 update short of space",
    etat: { version_locale: "1.1.0", besoin: 900000000, libre: 500000000 },
    en: ["Not enough space for the update.",
      "It needs 900 MB free, there is 500 MB left. Free some space, or move the game (Tools menu).", "Update"],
    fr: ["Pas assez de place pour la mise à jour.",
      "Il faut 900 Mo de libre, il reste 500 Mo. Fais de la place, ou déplace le jeu (menu Outils).", "Mettre à jour"],
    erreur: true, action: "", vert: false,
  },
  {
    nom: "8 update",
    etat: { version_locale: "1.1.0", a_telecharger: 250000000, besoin: 350000000, libre: null },
    en: ["New version 1.2.0 available.", "You have version 1.1.0 · 250 MB to download.", "Update"],
    fr: ["Nouvelle version 1.2.0 disponible.", "Tu as la version 1.1.0 · 250 Mo à télécharger.", "Mettre à jour"],
    erreur: false, action: "installer", vert: false,
  },
  {
    nom: "9 up to date",
    etat: {},
    en: ["The game is up to date.", "Version 1.2.0.", "Play"],
    fr: ["Le jeu est à jour.", "Version 1.2.0.", "Jouer"],
    erreur: false, action: "jouer", vert: true,
  },
  {
    nom: "9 up to date, game running",
    etat: { jeu_lance: true },
    en: ["The game is running. Have a good flight!", "Version 1.2.0.", "Play"],
    fr: ["Le jeu est lancé. Bon vol !", "Version 1.2.0.", "Jouer"],
    erreur: false, action: "jouer", vert: true,
  },
];

test("state display, every case in both languages", { concurrency: 6 }, async (t) => {
  const essais = [];
  for (const cas of ETATS) {
    for (const langue of ["en", "fr"]) {
      essais.push(t.test(`${cas.nom} (${langue})`, async () => {
        const { page, fermer } = await ouvrir({ langue, reponses: { etat: { ok: { ...s.ETAT, ...cas.etat } } } });
        const [message, detail, bouton] = cas[langue];
        assert.deepEqual(await s.ecran(page), {
          message, erreur: cas.erreur, detail, bouton,
          actif: cas.action !== "", action: cas.action, vert: cas.vert, jauge: null,
        });
        await fermer();
      }));
    }
  }
  await Promise.all(essais);
});

test("start-up order: subscription, language, the three queries, and the state only after the language", async () => {
  const { page, fermer } = await ouvrir({ reponses: { regler_langue: "attendre" } });
  const journal = () => page.evaluate(() => [...window.__pont.journal]);
  assert.deepEqual(await journal(), [
    "listen progression", "regler_langue", "nouvelles", "serveur_etat", "lanceur_verifier",
  ]);
  assert.deepEqual((await s.appels(page, "regler_langue"))[0].args, { anglais: true });
  assert.equal((await s.ecran(page)).message, "Looking for updates…");
  assert.equal((await s.ecran(page)).bouton, "Please wait…");
  assert.deepEqual(await page.evaluate(() => window.__pont.ecoutes()), ["progression"]);
  await page.evaluate(() => window.__pont.repondre("regler_langue", { erreur: "refused" }));
  await s.calme(page);
  assert.equal((await s.appels(page, "etat")).length, 1, "a failed language call does not stop the start-up");
  assert.equal((await journal())[5], "etat");
  assert.equal((await s.ecran(page)).message, "The game is up to date.");
  await fermer();
});

test("a failed first state query offers to try again", async () => {
  const { page, fermer } = await ouvrir({
    reponses: { etat: [{ erreur: "can't build the client" }, { ok: s.ETAT }] },
  });
  assert.deepEqual(await s.ecran(page), {
    message: "The launcher has a problem.", erreur: true, detail: "can't build the client",
    bouton: "Try again", actif: true, action: "verifier", vert: false, jauge: null,
  });
  await page.click("#b-principal");
  await s.calme(page);
  assert.equal((await s.appels(page, "etat")).length, 2);
  assert.equal((await s.ecran(page)).message, "The game is up to date.");
  await fermer();
});

test("folder line and menu entries follow the state", { concurrency: 4 }, async (t) => {
  const lire = (page) => page.evaluate(() => ({
    lieu: document.getElementById("lieu").hidden ? null : document.getElementById("lieu-texte").textContent,
    bulle: document.getElementById("lieu-texte").title,
    defaut: !document.getElementById("b-defaut").hidden,
    menu: document.getElementById("menu-dossier").textContent,
    verifier: !document.getElementById("b-verifier").disabled,
    deplacer: !document.getElementById("b-deplacer").disabled,
    desinstaller: !document.getElementById("b-desinstaller").disabled,
  }));
  const CAS = [
    ["installed", {}, "en", {
      lieu: null, bulle: "", defaut: false, menu: "The game is in: /home/joueur/.local/share/cloudmere/jeu",
      verifier: true, deplacer: true, desinstaller: true,
    }],
    ["installed, offline", { hors_ligne: true, version_serveur: null }, "en", {
      lieu: null, bulle: "", defaut: false, menu: "The game is in: /home/joueur/.local/share/cloudmere/jeu",
      verifier: false, deplacer: true, desinstaller: true,
    }],
    ["default folder", { ...ABSENT }, "en", {
      lieu: "Folder: /home/joueur/.local/share/cloudmere/jeu (default) · 120.0 GB free on this drive",
      bulle: "/home/joueur/.local/share/cloudmere/jeu", defaut: false,
      menu: "The game will go in: /home/joueur/.local/share/cloudmere/jeu",
      verifier: false, deplacer: false, desinstaller: false,
    }],
    ["chosen folder, marked, space unknown", { ...ABSENT, marque: true, dossier: "/media/d/Cloudmere", dossier_defaut: false, libre: null }, "fr", {
      lieu: "Dossier : /media/d/Cloudmere", bulle: "/media/d/Cloudmere", defaut: true,
      menu: "Le jeu ira dans : /media/d/Cloudmere", verifier: false, deplacer: false, desinstaller: true,
    }],
  ];
  await Promise.all(CAS.map(([nom, etat, langue, attendu]) => t.test(nom, async () => {
    const { page, fermer } = await ouvrir({ langue, reponses: { etat: { ok: { ...s.ETAT, ...etat } } } });
    assert.deepEqual(await lire(page), attendu);
    await fermer();
  })));
});

test("sizes: thresholds on the count itself, locale numbers", async () => {
  const { page, fermer } = await ouvrir();
  const CAS = [
    [0, "0 bytes", "0 octets"],
    [1, "1 bytes", "1 octets"],
    [999, "999 bytes", "999 octets"],
    [1000, "1 kB", "1 ko"],
    [1500, "2 kB", "2 ko"],
    [999999, "1,000 kB", `1${NNBSP}000 ko`],
    [1000000, "1.0 MB", "1,0 Mo"],
    [99999999, "100.0 MB", "100,0 Mo"],
    [100000000, "100 MB", "100 Mo"],
    [999999999, "1,000 MB", `1${NNBSP}000 Mo`],
    [1e9, "1.0 GB", "1,0 Go"],
    [4321000000000, "4.3 TB", "4,3 To"],
  ];
  for (const langue of ["en", "fr"]) {
    const vus = await page.evaluate(([l, nombres]) => {
      langue = l; // eslint-disable-line no-undef
      return nombres.map((n) => taille(n)); // eslint-disable-line no-undef
    }, [langue, CAS.map((c) => c[0])]);
    assert.deepEqual(vus, CAS.map((c) => (langue === "en" ? c[1] : c[2])), langue);
  }
  await fermer();
});

test("sizes reach the screen through the state display", async () => {
  const { page, fermer } = await ouvrir({
    langue: "fr",
    reponses: { etat: { ok: { ...s.ETAT, ...ABSENT, a_telecharger: 999999, taille_jeu: 99999999 } } },
  });
  assert.equal((await s.ecran(page)).detail,
    `Version 1.2.0 · 1${NNBSP}000 ko à télécharger, 100,0 Mo sur le disque.`);
  await fermer();
});

test("server badge", { concurrency: 4 }, async (t) => {
  const lire = (page) => page.evaluate(() => {
    const b = document.getElementById("serveur");
    return {
      visible: !b.hidden,
      texte: document.getElementById("serveur-texte").textContent,
      bulle: b.getAttribute("title"),
      enLigne: b.classList.contains("en-ligne"),
    };
  });
  const CAS = [
    ["several players", { en_ligne: true, joueurs: 12, joueurs_max: 64 }, "en",
      { visible: true, texte: "Server online · 12 players", bulle: "12 of 64 places taken.", enLigne: true }],
    ["one player", { en_ligne: true, joueurs: 1, joueurs_max: 64 }, "en",
      { visible: true, texte: "Server online · 1 player", bulle: "1 of 64 places taken.", enLigne: true }],
    ["no player, no places", { en_ligne: true, joueurs: 0, joueurs_max: 0 }, "en",
      { visible: true, texte: "Server online · 0 player", bulle: null, enLigne: true }],
    ["French plural", { en_ligne: true, joueurs: 2, joueurs_max: 10 }, "fr",
      { visible: true, texte: "Serveur en ligne · 2 joueurs", bulle: "2 sur 10 places prises.", enLigne: true }],
    ["French singular, no places", { en_ligne: true, joueurs: 1, joueurs_max: 0 }, "fr",
      { visible: true, texte: "Serveur en ligne · 1 joueur", bulle: null, enLigne: true }],
    ["offline", { en_ligne: false, joueurs: 0, joueurs_max: 0 }, "en",
      { visible: true, texte: "Server offline", bulle: "The multiplayer server isn't answering right now.", enLigne: false }],
    ["offline, French", { en_ligne: false, joueurs: 0, joueurs_max: 0 }, "fr",
      { visible: true, texte: "Serveur hors ligne", bulle: "Le serveur multijoueur ne répond pas pour l'instant.", enLigne: false }],
  ];
  const essais = CAS.map(([nom, etatServeur, langue, attendu]) => t.test(nom, async () => {
    const { page, fermer } = await ouvrir({ langue, reponses: { serveur_etat: { ok: etatServeur } } });
    assert.deepEqual(await lire(page), attendu);
    await fermer();
  }));

  essais.push(t.test("hidden until a first answer; a failure keeps the last one; polled every 15 s", async () => {
    const { page, fermer } = await ouvrir({ reponses: { serveur_etat: [{ erreur: "down" }, { ok: CAS[0][1] }, { erreur: "down" }, { ok: CAS[5][1] }] } });
    assert.equal((await lire(page)).visible, false);
    await page.clock.runFor(15000);
    await s.calme(page);
    assert.equal((await lire(page)).texte, "Server online · 12 players");
    await page.clock.runFor(15000);
    await s.calme(page);
    assert.equal((await lire(page)).texte, "Server online · 12 players");
    await page.clock.runFor(15000);
    await s.calme(page);
    assert.deepEqual(await lire(page), CAS[5][3]);
    assert.equal((await s.appels(page, "serveur_etat")).length, 4);
    await fermer();
  }));
  await Promise.all(essais);
});

test("launcher-update banner", async (t) => {
  const MAJ = { version: "0.5.0", taille: 4800000, actuelle: "0.4.0" };
  const lire = (page) => page.evaluate(() => ({
    visible: !document.getElementById("bandeau").hidden,
    titre: document.getElementById("bandeau-titre").textContent,
    detail: document.getElementById("bandeau-detail").textContent,
    bouton: document.getElementById("b-lanceur").textContent,
    actif: !document.getElementById("b-lanceur").disabled,
  }));
  const NORMAL = {
    visible: true, titre: "A new version of the launcher is ready",
    detail: "Version 0.5.0 (you have 0.4.0). It installs in a few seconds, then the launcher reopens by itself.",
    bouton: "Update the launcher", actif: true,
  };

  await t.test("no update, no banner", async () => {
    const { page, fermer } = await ouvrir();
    assert.equal((await lire(page)).visible, false);
    await fermer();
  });

  await t.test("shown in both languages", async () => {
    const { page, fermer } = await ouvrir({ reponses: { lanceur_verifier: { ok: MAJ } } });
    assert.deepEqual(await lire(page), NORMAL);
    await page.click('[data-langue="fr"]');
    await s.calme(page);
    assert.deepEqual(await lire(page), {
      visible: true, titre: "Une nouvelle version du lanceur est prête",
      detail: "Version 0.5.0 (tu as la 0.4.0). Elle s'installe en quelques secondes, puis le lanceur se rouvre tout seul.",
      bouton: "Mettre à jour le lanceur", actif: true,
    });
    await fermer();
  });

  await t.test("failure, retry, and a language switch redraws the last check", async () => {
    const { page, fermer } = await ouvrir({
      reponses: { lanceur_verifier: { ok: MAJ }, lanceur_mettre_a_jour: "attendre" },
    });
    await page.click("#b-lanceur");
    assert.deepEqual(await lire(page), { ...NORMAL, detail: "Downloading the new version…", actif: false });
    assert.deepEqual(await s.ecran(page), {
      message: "The game is up to date.", erreur: false, detail: "Version 1.2.0.",
      bouton: "Please wait…", actif: false, action: "", vert: false, jauge: null,
    });
    assert.equal(await page.isDisabled("#b-outils"), true);
    // While it runs the periodic check is not even sent.
    await page.clock.runFor(600000);
    await s.calme(page);
    assert.equal((await s.appels(page, "lanceur_verifier")).length, 1);
    await page.evaluate(() => window.__pont.repondre("lanceur_mettre_a_jour", { erreur: "the file's SHA-256 doesn't match" }));
    await s.calme(page);
    assert.deepEqual(await lire(page), {
      ...NORMAL,
      detail: "The launcher update didn't work: the file's SHA-256 doesn't match. You can try again.",
      bouton: "Try again",
    });
    assert.equal((await s.ecran(page)).bouton, "Play", "the state display is restored");
    assert.equal(await page.isDisabled("#b-outils"), false);
    await page.click('[data-langue="fr"]');
    await s.calme(page);
    assert.equal((await lire(page)).bouton, "Mettre à jour le lanceur");
    // Retry: the button starts the update again.
    await page.click("#b-lanceur");
    assert.equal((await s.appels(page, "lanceur_mettre_a_jour")).length, 2);
    await page.evaluate(() => window.__pont.repondre("lanceur_mettre_a_jour", { ok: null }));
    await s.calme(page);
    assert.deepEqual(await lire(page), {
      visible: true, titre: "Une nouvelle version du lanceur est prête",
      detail: "Installation… Le lanceur va se fermer puis se rouvrir tout seul.",
      bouton: "Mettre à jour le lanceur", actif: false,
    });
    assert.equal((await s.ecran(page)).bouton, "Patiente…", "the page stays busy until the launcher closes");
    await fermer();
  });

  await t.test("pressed while an install runs: only the banner's detail changes", async () => {
    const { page, fermer } = await ouvrir({
      reponses: { lanceur_verifier: { ok: MAJ }, etat: { ok: { ...s.ETAT, version_locale: "1.1.0" } }, installer: "attendre" },
    });
    await page.click("#b-principal");
    const pendant = await s.ecran(page);
    await page.click("#b-lanceur");
    assert.equal((await lire(page)).detail, "Wait for the current task to finish, then try again.");
    assert.deepEqual(await s.ecran(page), pendant);
    assert.equal((await s.appels(page, "lanceur_mettre_a_jour")).length, 0);
    await fermer();
  });
});

test("without the bridge the page is inert", async () => {
  const { page, fermer } = await ouvrir({ sansPont: true });
  const lire = () => page.evaluate(() => ({
    message: document.getElementById("message").textContent,
    erreur: document.getElementById("message").classList.contains("erreur"),
    detail: document.getElementById("detail").textContent,
    bouton: document.getElementById("b-principal").textContent,
    actif: !document.getElementById("b-principal").disabled,
    nouvelles: document.getElementById("nouvelles").textContent.trim(),
    titre: document.getElementById("titre-page").textContent,
    badge: !document.getElementById("serveur").hidden,
  }));
  assert.deepEqual(await lire(), {
    message: "This page only works inside the launcher.", erreur: true, detail: "",
    bouton: "Please wait…", actif: false, nouvelles: "Loading…",
    titre: "The real Earth, by sky and sea", badge: false,
  });
  await page.clock.runFor(DIX_MINUTES());
  await page.click('[data-langue="fr"]');
  assert.deepEqual(await lire(), {
    message: "Cette page ne marche que dans le lanceur.", erreur: true, detail: "",
    bouton: "Please wait…", actif: false, nouvelles: "Chargement…",
    titre: "La vraie Terre, par le ciel et la mer", badge: false,
  });
  assert.equal(await page.evaluate(() => localStorage.getItem("langue")), "fr");
  await fermer();
});

function DIX_MINUTES() {
  return 600000;
}
