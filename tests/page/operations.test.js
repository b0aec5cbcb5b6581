// What the player does: install with live progress, repair, play, the Tools
// menu, the folder links, move and uninstall with their confirmation, the
// busy rules, the background checks and the language switch.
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
const repondre = (page, commande, spec) => page.evaluate(([c, r]) => window.__pont.repondre(c, r), [commande, spec]);
const emettre = (page, payload) => page.evaluate((p) => window.__pont.emettre("progression", p), payload);
const compter = async (page, commande) => (await s.appels(page, commande)).length;
const A_JOUR = { ok: s.ETAT };
const MISE_A_JOUR = { ok: { ...s.ETAT, version_locale: "1.1.0", a_telecharger: 250000000, besoin: 350000000 } };
const ABSENT = { ok: { ...s.ETAT, installe: false, marque: false, version_locale: null, taille_installee: 0, a_telecharger: 1800000000 } };
const RELECTURE_EN = "Every game file is read again, this can take a few minutes.";
const RELECTURE_FR = "Chaque fichier du jeu est relu, cela peut prendre quelques minutes.";

async function menu(page, id) {
  await page.click("#b-outils");
  await page.click(`#${id}`);
  await s.calme(page);
}

// Each report in turn, on one install; the gauge of "deplacement" is the
// previous row's, since that step leaves it unchanged.
const ETAPES = [
  [{ etape: "telechargement", fait: 1000000, total: 3000000 }, "33.3%",
    ["Downloading… 33 %", "1.0 MB of 3.0 MB"], ["Téléchargement… 33 %", "1,0 Mo sur 3,0 Mo"]],
  [{ etape: "telechargement", fait: 29, total: 100 }, "29%",
    ["Downloading… 29 %", "29 bytes of 100 bytes"], ["Téléchargement… 29 %", "29 octets sur 100 octets"]],
  [{ etape: "telechargement", fait: 999, total: 1000 }, "99.9%",
    ["Downloading… 99 %", "999 bytes of 1 kB"], ["Téléchargement… 99 %", "999 octets sur 1 ko"]],
  [{ etape: "telechargement", fait: 0, total: 0 }, "0%",
    ["Downloading… 0 %", "0 bytes of 0 bytes"], ["Téléchargement… 0 %", "0 octets sur 0 octets"]],
  [{ etape: "preparation", fait: 5, total: 9 }, "0%",
    ["Downloading… 0 %", "0 bytes of 0 bytes"], ["Téléchargement… 0 %", "0 octets sur 0 octets"]],
  [{ etape: "assemblage", fait: 500, total: 2000 }, "25%",
    ["Putting files in place… 25 %", "500 bytes of 2 kB"], ["Mise en place des fichiers… 25 %", "500 octets sur 2 ko"]],
  [{ etape: "verification", fait: 3, total: 10 }, "0%",
    ["Checking files…", RELECTURE_EN], ["Vérification des fichiers…", RELECTURE_FR]],
  [{ etape: "finition", fait: 0, total: 0 }, "100%", ["Finishing…", ""], ["Finition…", ""]],
  [{ etape: "copie", fait: 2500000000, total: 10000000000 }, "25%",
    ["Copying the game to the other drive… 25 %", "2.5 GB of 10.0 GB · Keep the launcher open."],
    ["Copie du jeu vers l'autre disque… 25 %", "2,5 Go sur 10,0 Go · Laisse le lanceur ouvert."]],
  [{ etape: "deplacement", fait: 0, total: 0 }, "25%", ["Moving the game…", ""], ["Déplacement du jeu…", ""]],
  [{ etape: "verification-copie", fait: 3, total: 4 }, "75%",
    ["Checking the copy… 75 %", "The old folder is only deleted once the copy is checked."],
    ["Vérification de la copie… 75 %", "L'ancien dossier ne sera effacé qu'une fois la copie vérifiée."]],
  [{ etape: "effacement", fait: 0, total: 0 }, "100%",
    ["Deleting the old folder…", ""], ["Effacement de l'ancien dossier…", ""]],
  [{ etape: "fini", fait: 1, total: 1 }, "100%",
    ["Deleting the old folder…", ""], ["Effacement de l'ancien dossier…", ""]],
  [{ etape: "inconnue", fait: 1, total: 2 }, "100%",
    ["Deleting the old folder…", ""], ["Effacement de l'ancien dossier…", ""]],
];

test("progress table, each step in both languages", { concurrency: 2 }, async (t) => {
  await Promise.all(["en", "fr"].map((langue) => t.test(langue, async () => {
    const { page, fermer } = await ouvrir({ langue, reponses: { etat: MISE_A_JOUR, installer: "attendre" } });
    await page.click("#b-principal");
    const debut = await s.ecran(page);
    assert.equal(debut.message, langue === "en" ? "Getting ready…" : "Préparation…");
    assert.equal(debut.jauge, "0%");
    for (const [rapport, jauge, en, fr] of ETAPES) {
      await emettre(page, rapport);
      const vu = await s.ecran(page);
      const [message, detail] = langue === "en" ? en : fr;
      assert.deepEqual({ message: vu.message, detail: vu.detail, jauge: vu.jauge, erreur: vu.erreur },
        { message, detail, jauge, erreur: false }, rapport.etape);
      assert.equal(vu.bouton, langue === "en" ? "Please wait…" : "Patiente…");
    }
    await fermer();
  })));
});

test("download rate and remaining time on the page clock", { concurrency: 5 }, async (t) => {
  const MO = 1000000;
  // The second report comes exactly one second after the install started,
  // with 1 MB done: a rate of 1 MB/s and (total - 1 MB) seconds left.
  const CAS = [
    ["59.9 s", 60.9 * MO, "en", "1.0 MB of 60.9 MB · 1.0 MB/s · less than a minute left"],
    ["90 s", 91 * MO, "en", "1.0 MB of 91.0 MB · 1.0 MB/s · 2 min left"],
    ["90 s in French", 91 * MO, "fr", "1,0 Mo sur 91,0 Mo · 1,0 Mo/s · encore 2 min"],
    ["3,570 s", 3571 * MO, "en", "1.0 MB of 3.6 GB · 1.0 MB/s · 1 h 00 left"],
    ["7,260 s", 7261 * MO, "en", "1.0 MB of 7.3 GB · 1.0 MB/s · 2 h 01 left"],
  ];
  await Promise.all(CAS.map(([nom, total, langue, attendu]) => t.test(nom, async () => {
    const { page, fermer } = await ouvrir({ langue, reponses: { etat: MISE_A_JOUR, installer: "attendre" } });
    await page.click("#b-principal");
    await page.clock.runFor(500);
    await emettre(page, { etape: "telechargement", fait: MO / 2, total });
    const sur = langue === "en" ? " of " : " sur ";
    const avant = (await s.ecran(page)).detail;
    assert.ok(!avant.includes("/s"), `no rate before one second: ${avant}`);
    assert.ok(avant.startsWith(langue === "en" ? "500 kB" : "500 ko") && avant.includes(sur), avant);
    await page.clock.runFor(500);
    await emettre(page, { etape: "telechargement", fait: MO, total });
    assert.equal((await s.ecran(page)).detail, attendu);
    await fermer();
  })));

  await t.test("smoothing, reports within a second, and a rate of 0", async () => {
    const { page, fermer } = await ouvrir({ reponses: { etat: MISE_A_JOUR, installer: "attendre" } });
    await page.click("#b-principal");
    await page.clock.runFor(1000);
    await emettre(page, { etape: "telechargement", fait: 0, total: 91 * MO });
    assert.equal((await s.ecran(page)).detail, "0 bytes of 91.0 MB", "a rate of 0 is no rate");
    await page.clock.runFor(1000);
    await emettre(page, { etape: "telechargement", fait: MO, total: 91 * MO });
    assert.equal((await s.ecran(page)).detail, "1.0 MB of 91.0 MB · 1.0 MB/s · 2 min left");
    await page.clock.runFor(500);
    await emettre(page, { etape: "telechargement", fait: 2 * MO, total: 91 * MO });
    assert.equal((await s.ecran(page)).detail, "2.0 MB of 91.0 MB · 1.0 MB/s · 1 min left",
      "a report within a second of the last sample keeps the measure");
    await page.clock.runFor(500);
    await emettre(page, { etape: "telechargement", fait: 4 * MO, total: 91 * MO });
    // 0.7 x 1 MB/s + 0.3 x 3 MB/s, and 87 MB left at that rate
    assert.equal((await s.ecran(page)).detail, "4.0 MB of 91.0 MB · 1.6 MB/s · less than a minute left");
    await fermer();
  });
});

test("install outcomes", { concurrency: 5 }, async (t) => {
  const essais = [];
  essais.push(t.test("success: refreshed silently, then the game is ready", async () => {
    const { page, fermer } = await ouvrir({ reponses: { etat: [MISE_A_JOUR, A_JOUR], installer: "attendre" } });
    await page.click("#b-principal");
    assert.deepEqual((await s.appels(page, "installer"))[0].args, { reparer: false });
    await repondre(page, "installer", { ok: "1.2.0" });
    await s.calme(page);
    assert.deepEqual(await s.ecran(page), {
      message: "The game is ready.", erreur: false, detail: "Version 1.2.0.",
      bouton: "Play", actif: true, action: "jouer", vert: true, jauge: null,
    });
    assert.equal(await compter(page, "etat"), 2);
    assert.equal(await page.isDisabled("#b-outils"), false);
    await fermer();
  }));
  essais.push(t.test("success while a newer version came out: the update offer stays", async () => {
    const plusRecente = { ok: { ...s.ETAT, version_serveur: "1.3.0", a_telecharger: 1000 } };
    const { page, fermer } = await ouvrir({ reponses: { etat: [MISE_A_JOUR, plusRecente], installer: { ok: "1.2.0" } } });
    await page.click("#b-principal");
    await s.calme(page);
    const vu = await s.ecran(page);
    assert.equal(vu.message, "New version 1.3.0 available.");
    assert.equal(vu.bouton, "Update");
    await fermer();
  }));
  essais.push(t.test("failure after some download keeps it and offers to try again", async () => {
    const { page, fermer } = await ouvrir({ reponses: { etat: MISE_A_JOUR, installer: "attendre" } });
    await page.click("#b-principal");
    await emettre(page, { etape: "telechargement", fait: 4096, total: 100000 });
    await repondre(page, "installer", { erreur: "the server isn't answering (timeout)" });
    await s.calme(page);
    assert.deepEqual(await s.ecran(page), {
      message: "The installation stopped.", erreur: true,
      detail: "the server isn't answering (timeout) · What is already downloaded is kept.",
      bouton: "Try again", actif: true, action: "installer", vert: false, jauge: null,
    });
    assert.equal(await compter(page, "etat"), 1, "the state is not queried again");
    await fermer();
  }));
  essais.push(t.test("failure before any download, in French", async () => {
    const { page, fermer } = await ouvrir({ langue: "fr", reponses: { etat: MISE_A_JOUR, installer: { erreur: "disque plein" } } });
    await page.click("#b-principal");
    await s.calme(page);
    const vu = await s.ecran(page);
    assert.deepEqual([vu.message, vu.detail, vu.bouton, vu.erreur], ["L'installation s'est arrêtée.", "disque plein", "Réessayer", true]);
    await fermer();
  }));
  essais.push(t.test("a failed repair offers a normal install", async () => {
    const { page, fermer } = await ouvrir({ reponses: { installer: "attendre" } });
    await menu(page, "b-verifier");
    assert.deepEqual((await s.appels(page, "installer"))[0].args, { reparer: true });
    const pendant = await s.ecran(page);
    assert.deepEqual([pendant.message, pendant.detail, pendant.jauge], ["Checking files…", RELECTURE_EN, "0%"]);
    await repondre(page, "installer", { erreur: "can't write the file (Engine/a.pak)" });
    await s.calme(page);
    await page.click("#b-principal");
    assert.deepEqual((await s.appels(page, "installer"))[1].args, { reparer: false });
    assert.equal((await s.ecran(page)).message, "Getting ready…");
    await fermer();
  }));
  await Promise.all(essais);
});

test("busy rules: one operation at a time, the menu closes", async () => {
  const { page, fermer } = await ouvrir({ reponses: { etat: ABSENT, installer: "attendre" } });
  await page.click("#b-outils");
  assert.equal(await page.isVisible("#menu"), true);
  await page.click("#b-principal");
  const etatPage = () => page.evaluate(() => ({
    menu: !document.getElementById("menu").hidden,
    ouvert: document.getElementById("b-outils").getAttribute("aria-expanded"),
    outils: document.getElementById("b-outils").disabled,
    choisir: document.getElementById("b-choisir").disabled,
    defaut: document.getElementById("b-defaut").disabled,
    principal: document.getElementById("b-principal").disabled,
  }));
  assert.deepEqual(await etatPage(), { menu: false, ouvert: "false", outils: true, choisir: true, defaut: true, principal: true });
  const avant = (await s.appels(page)).length;
  // Every starting point checks the busy state, whatever reaches it.
  await page.evaluate(() => {
    /* global deplacer, desinstaller, reglerDossier, choisirAutreDossier, mettreAJourLanceur */
    document.getElementById("b-verifier").click();
    document.getElementById("b-principal").click();
    deplacer();
    desinstaller();
    reglerDossier(null);
    choisirAutreDossier();
  });
  await s.calme(page);
  const nouveaux = (await s.appels(page)).slice(avant).map((a) => a.commande);
  assert.deepEqual(nouveaux, []);
  await page.clock.runFor(120000);
  await s.calme(page);
  assert.equal(await compter(page, "apercu"), 0, "the background check pauses while busy");
  await fermer();
});

test("Tools menu opens and closes", async () => {
  const { page, fermer } = await ouvrir();
  const lire = () => page.evaluate(() => [!document.getElementById("menu").hidden,
    document.getElementById("b-outils").getAttribute("aria-expanded")]);
  await page.click("#b-outils");
  assert.deepEqual(await lire(), [true, "true"]);
  await page.click("#b-outils");
  assert.deepEqual(await lire(), [false, "false"]);
  await page.click("#b-outils");
  await page.click("#titre-page");
  assert.deepEqual(await lire(), [false, "false"]);
  await page.click("#b-outils");
  await page.keyboard.press("Escape");
  assert.deepEqual(await lire(), [false, "false"]);
  await fermer();
});

test("play and open the folder", async (t) => {
  await t.test("play, then its failure", async () => {
    const { page, fermer } = await ouvrir({ reponses: { lancer: [{ ok: null }, { erreur: "the game's file is missing" }] } });
    await page.click("#b-principal");
    await s.calme(page);
    assert.deepEqual(await s.ecran(page), {
      message: "Have a good flight!", erreur: false,
      detail: "The game is starting. The launcher stays in the taskbar.",
      bouton: "Play", actif: true, action: "jouer", vert: true, jauge: null,
    });
    await page.click("#b-principal");
    await s.calme(page);
    const vu = await s.ecran(page);
    assert.deepEqual([vu.message, vu.detail, vu.erreur, vu.bouton],
      ["The game doesn't start.", "the game's file is missing · Try “Check and repair files” in Tools.", true, "Play"]);
    await fermer();
  });
  await t.test("the folder can't be opened", async () => {
    const { page, fermer } = await ouvrir({ langue: "fr", reponses: { ouvrir_dossier: { erreur: "dossier absent" } } });
    await menu(page, "b-dossier");
    const vu = await s.ecran(page);
    assert.deepEqual([vu.message, vu.detail, vu.erreur], ["Dossier introuvable.", "dossier absent", true]);
    await fermer();
  });
});

test("folder links", async (t) => {
  await t.test("choose another folder, then go back to the default", async () => {
    const choisi = { ok: { ...ABSENT.ok, dossier: "/media/d/Cloudmere", dossier_defaut: false } };
    const { page, fermer } = await ouvrir({
      reponses: { etat: [ABSENT, choisi], choisir_dossier: { ok: "/media/d" }, regler_dossier: { ok: null } },
    });
    await page.click("#b-choisir");
    await s.calme(page);
    assert.deepEqual((await s.appels(page, "choisir_dossier"))[0].args,
      { titre: "Where should the game be installed? (a “Cloudmere” folder will be created inside)" });
    assert.deepEqual((await s.appels(page, "regler_dossier"))[0].args, { parent: "/media/d" });
    assert.equal(await compter(page, "etat"), 2);
    assert.equal(await page.textContent("#lieu-texte"), "Folder: /media/d/Cloudmere · 120.0 GB free on this drive");
    await page.click("#b-defaut");
    await s.calme(page);
    assert.deepEqual((await s.appels(page, "regler_dossier"))[1].args, { parent: null });
    await fermer();
  });
  await t.test("cancelled picker does nothing; refused folder; picker failure", async () => {
    const { page, fermer } = await ouvrir({
      reponses: {
        etat: ABSENT,
        choisir_dossier: [{ ok: null }, { ok: "/" }, { erreur: "no display" }],
        regler_dossier: { erreur: "This folder is read-only." },
      },
    });
    const avant = await s.ecran(page);
    await page.click("#b-choisir");
    await s.calme(page);
    assert.deepEqual(await s.ecran(page), avant);
    assert.equal(await compter(page, "regler_dossier"), 0);
    await page.click("#b-choisir");
    await s.calme(page);
    let vu = await s.ecran(page);
    assert.deepEqual([vu.message, vu.detail, vu.erreur], ["This folder won't do.", "This folder is read-only.", true]);
    assert.equal(await compter(page, "etat"), 1);
    await page.click("#b-choisir");
    await s.calme(page);
    vu = await s.ecran(page);
    assert.deepEqual([vu.message, vu.detail, vu.erreur], ["The folder picker couldn't open.", "no display", true]);
    await fermer();
  });
});

function lireBoite(page) {
  return page.evaluate(() => {
    const boite = document.getElementById("boite");
    return {
      ouverte: boite.open,
      titre: document.getElementById("boite-titre").textContent,
      textes: Array.from(document.querySelectorAll("#boite-texte p"), (p) => (p.className === "chemin" ? { chemin: p.textContent } : p.textContent)),
      oui: document.getElementById("boite-oui").textContent,
      focus: document.activeElement?.id,
    };
  });
}

test("uninstall: confirmation dialog, Escape and Cancel answer no", async () => {
  const { page, fermer } = await ouvrir({
    reponses: { etat: [A_JOUR, ABSENT], desinstaller: { ok: 4300000000 } },
  });
  await menu(page, "b-desinstaller");
  assert.deepEqual(await lireBoite(page), {
    ouverte: true,
    titre: "Uninstall the game?",
    textes: [
      "The game folder will be deleted, with everything in it:",
      { chemin: "/home/joueur/.local/share/cloudmere/jeu" },
      "This frees 4.3 GB on your drive. It can't be undone: to play again, everything will have to be downloaded again.",
      "The launcher itself stays installed.",
    ],
    oui: "Uninstall",
    focus: "boite-non",
  });
  await page.keyboard.press("Escape");
  await s.calme(page);
  assert.equal((await lireBoite(page)).ouverte, false);
  await menu(page, "b-desinstaller");
  await page.click("#boite-non");
  await s.calme(page);
  assert.equal((await lireBoite(page)).ouverte, false);
  assert.equal(await compter(page, "desinstaller"), 0);
  await menu(page, "b-desinstaller");
  await page.click("#boite-oui");
  await s.calme(page);
  assert.equal(await compter(page, "desinstaller"), 1);
  assert.equal(await compter(page, "etat"), 2);
  const vu = await s.ecran(page);
  assert.deepEqual([vu.message, vu.detail, vu.erreur, vu.bouton],
    ["The game is uninstalled.", "4.3 GB freed. You can reinstall it whenever you like.", false, "Install"]);
  await fermer();
});

test("uninstall failure refreshes the state first; French dialog", async () => {
  const { page, fermer } = await ouvrir({
    langue: "fr", reponses: { desinstaller: { erreur: "fichier verrouillé" } },
  });
  await menu(page, "b-desinstaller");
  const boite = await lireBoite(page);
  assert.equal(boite.titre, "Désinstaller le jeu ?");
  assert.equal(boite.textes[2], "Cela libère 4,3 Go sur ton disque. On ne peut pas revenir en arrière : pour rejouer, il faudra tout télécharger à nouveau.");
  assert.equal(boite.oui, "Désinstaller");
  await page.click("#boite-oui");
  await s.calme(page);
  assert.equal(await compter(page, "etat"), 2);
  const vu = await s.ecran(page);
  assert.deepEqual([vu.message, vu.detail, vu.erreur, vu.bouton],
    ["La désinstallation n'a pas pu se faire.", "fichier verrouillé", true, "Jouer"]);
  await fermer();
});

test("move", { concurrency: 4 }, async (t) => {
  const PLAN_COPIE = { ok: { destination: "/media/d/Cloudmere", copie: true, taille: 4300000000, libre: 900000000000 } };
  const PLAN_RENOMME = { ok: { destination: "/home/joueur/Jeux/Cloudmere", copie: false, taille: 4300000000, libre: null } };
  const essais = [];
  essais.push(t.test("to another drive, confirmed", async () => {
    const { page, fermer } = await ouvrir({
      reponses: { choisir_dossier: { ok: "/media/d" }, examiner_deplacement: PLAN_COPIE, deplacer: "attendre" },
    });
    await menu(page, "b-deplacer");
    assert.deepEqual((await s.appels(page, "choisir_dossier"))[0].args,
      { titre: "Where should the game go? (a “Cloudmere” folder will be created inside)" });
    assert.deepEqual((await s.appels(page, "examiner_deplacement"))[0].args, { parent: "/media/d" });
    assert.deepEqual(await lireBoite(page), {
      ouverte: true,
      titre: "Move the game?",
      textes: [
        "The game (4.3 GB) will go to:",
        { chemin: "/media/d/Cloudmere" },
        "It's another drive: the game is copied, the copy is checked, then the old folder is deleted. This can take several minutes; keep the launcher open.",
      ],
      oui: "Move",
      focus: "boite-non",
    });
    await page.click("#boite-oui");
    await s.calme(page);
    assert.deepEqual((await s.appels(page, "deplacer"))[0].args, { parent: "/media/d" });
    const pendant = await s.ecran(page);
    assert.deepEqual([pendant.message, pendant.detail, pendant.jauge, pendant.bouton], ["Moving the game…", "", "0%", "Please wait…"]);
    await repondre(page, "deplacer", { ok: "The game is now in /media/d/Cloudmere." });
    await s.calme(page);
    const vu = await s.ecran(page);
    assert.deepEqual([vu.message, vu.detail, vu.erreur, vu.bouton, vu.jauge],
      ["The game has been moved.", "The game is now in /media/d/Cloudmere.", false, "Play", null]);
    assert.equal(await compter(page, "etat"), 2);
    await fermer();
  }));
  essais.push(t.test("on the same drive, French, failure refreshes the state", async () => {
    const { page, fermer } = await ouvrir({
      langue: "fr",
      reponses: { choisir_dossier: { ok: "/home/joueur/Jeux" }, examiner_deplacement: PLAN_RENOMME, deplacer: "attendre" },
    });
    await menu(page, "b-deplacer");
    const boite = await lireBoite(page);
    assert.deepEqual(boite.textes, ["Le jeu (4,3 Go) va aller dans :", { chemin: "/home/joueur/Jeux/Cloudmere" },
      "C'est le même disque : ce sera immédiat."]);
    assert.equal(boite.oui, "Déplacer");
    await page.click("#boite-oui");
    await s.calme(page);
    assert.equal((await s.ecran(page)).jauge, null, "no gauge for a rename");
    await repondre(page, "deplacer", { erreur: "accès refusé" });
    await s.calme(page);
    const vu = await s.ecran(page);
    assert.deepEqual([vu.message, vu.detail, vu.erreur], ["Le jeu n'a pas été déplacé.", "accès refusé", true]);
    assert.equal(await compter(page, "etat"), 2);
    await fermer();
  }));
  essais.push(t.test("cancelled picker, refused place, Escape in the dialog", async () => {
    const { page, fermer } = await ouvrir({
      reponses: {
        choisir_dossier: [{ ok: null }, { ok: "/home/joueur/.local/share/cloudmere" }, { ok: "/media/d" }],
        examiner_deplacement: [{ erreur: "The game is already in this folder." }, PLAN_COPIE],
      },
    });
    const avant = await s.ecran(page);
    await menu(page, "b-deplacer");
    assert.deepEqual(await s.ecran(page), avant);
    assert.equal(await compter(page, "examiner_deplacement"), 0);
    await menu(page, "b-deplacer");
    const vu = await s.ecran(page);
    assert.deepEqual([vu.message, vu.detail, vu.erreur], ["The game can't go there.", "The game is already in this folder.", true]);
    await menu(page, "b-deplacer");
    assert.equal((await lireBoite(page)).ouverte, true);
    await page.keyboard.press("Escape");
    await s.calme(page);
    assert.equal((await lireBoite(page)).ouverte, false);
    assert.equal(await compter(page, "deplacer"), 0);
    await fermer();
  }));
  essais.push(t.test("while the game runs: a message and no dialog", async () => {
    const { page, fermer } = await ouvrir({ reponses: { etat: { ok: { ...s.ETAT, jeu_lance: true } } } });
    await menu(page, "b-deplacer");
    let vu = await s.ecran(page);
    assert.deepEqual([vu.message, vu.detail, vu.erreur], ["Close the game before moving it.", "", false]);
    await menu(page, "b-desinstaller");
    vu = await s.ecran(page);
    assert.deepEqual([vu.message, vu.detail, vu.erreur], ["Close the game before uninstalling it.", "", false]);
    assert.equal((await lireBoite(page)).ouverte, false);
    assert.equal(await compter(page, "choisir_dossier"), 0);
    await fermer();
  }));
  await Promise.all(essais);
});

test("background checks", { concurrency: 5 }, async (t) => {
  // preview answer, then how many state queries and news queries follow it
  const CAS = [
    ["same version", { version_serveur: "1.2.0", jeu_lance: false }, 1, 1],
    ["new version: state and news again", { version_serveur: "1.3.0", jeu_lance: false }, 2, 2],
    ["no version (null)", { version_serveur: null, jeu_lance: false }, 1, 1],
    ["empty version", { version_serveur: "", jeu_lance: false }, 1, 1],
    ["the game started: state only", { version_serveur: "1.2.0", jeu_lance: true }, 2, 1],
  ];
  const essais = CAS.map(([nom, apercu, etats, nouvelles]) => t.test(nom, async () => {
    const { page, fermer } = await ouvrir({ reponses: { apercu: { ok: apercu } } });
    await page.clock.runFor(120000);
    await s.calme(page);
    assert.equal(await compter(page, "apercu"), 1);
    assert.equal(await compter(page, "etat"), etats);
    assert.equal(await compter(page, "nouvelles"), nouvelles);
    await fermer();
  }));
  essais.push(t.test("offline start recovers when a version appears", async () => {
    const horsLigne = { ok: { ...s.ETAT, hors_ligne: true, version_serveur: null } };
    const { page, fermer } = await ouvrir({ reponses: { etat: [horsLigne, A_JOUR] } });
    assert.equal((await s.ecran(page)).message, "Can't reach the server.");
    await page.clock.runFor(120000);
    await s.calme(page);
    assert.equal((await s.ecran(page)).message, "The game is up to date.");
    assert.equal(await compter(page, "nouvelles"), 2);
    await fermer();
  }));
  essais.push(t.test("focus: nothing within 10 s of the last check, a preview after", async () => {
    const { page, fermer } = await ouvrir();
    await page.evaluate(() => window.dispatchEvent(new Event("focus")));
    await s.calme(page);
    assert.equal(await compter(page, "apercu"), 0);
    await page.clock.runFor(6000);
    await page.evaluate(() => window.dispatchEvent(new Event("focus")));
    await s.calme(page);
    assert.equal(await compter(page, "apercu"), 1);
    await fermer();
  }));
  essais.push(t.test("visible again: the server status in any case, a preview only after 10 s", async () => {
    const { page, fermer } = await ouvrir();
    const visible = () => page.evaluate(() => document.dispatchEvent(new Event("visibilitychange")));
    await visible();
    await s.calme(page);
    assert.deepEqual([await compter(page, "serveur_etat"), await compter(page, "apercu")], [2, 0]);
    await page.clock.runFor(6000);
    await visible();
    await s.calme(page);
    assert.deepEqual([await compter(page, "serveur_etat"), await compter(page, "apercu")], [3, 1]);
    await fermer();
  }));
  await Promise.all(essais);
});

test("language switch", async (t) => {
  await t.test("stored, sent to the host, fixed texts rewritten", async () => {
    const { page, fermer } = await ouvrir();
    await page.click('[data-langue="fr"]');
    await s.calme(page);
    assert.equal(await page.evaluate(() => localStorage.getItem("langue")), "fr");
    assert.deepEqual((await s.appels(page, "regler_langue")).map((a) => a.args), [{ anglais: true }, { anglais: false }]);
    const textes = () => page.evaluate(() => ({
      lang: document.documentElement.lang,
      fixes: ["titre-page", "intro", "titre-nouvelles", "bandeau-titre", "b-lanceur", "b-choisir", "b-defaut",
        "b-outils", "b-dossier", "b-verifier", "b-deplacer", "b-desinstaller", "boite-non"]
        .map((id) => document.getElementById(id).textContent),
      outils: document.getElementById("b-outils").title,
      image: document.getElementById("image").getAttribute("aria-label"),
      presses: Array.from(document.querySelectorAll(".langues button"), (b) => b.getAttribute("aria-pressed")),
      message: document.getElementById("message").textContent,
      bouton: document.getElementById("b-principal").textContent,
      rubrique: document.getElementById("nouvelles").textContent,
    }));
    const FR = {
      lang: "fr",
      fixes: ["La vraie Terre, par le ciel et la mer",
        "Version d'essai. Le monde entier à sa vraie taille, avec le vrai vent du moment. La nuvolène aujourd'hui, les voiliers bientôt.",
        "Nouveautés", "Une nouvelle version du lanceur est prête", "Mettre à jour le lanceur", "Choisir un autre dossier…",
        "Remettre le dossier par défaut", "Outils", "Ouvrir le dossier du jeu", "Vérifier et réparer les fichiers",
        "Déplacer le jeu…", "Désinstaller le jeu", "Annuler"],
      outils: "Outils",
      image: "Nuvolènes au lever du soleil au-dessus de la brume de la vallée du Rhône",
      presses: ["false", "true"],
      message: "Le jeu est à jour.",
      bouton: "Jouer",
      rubrique: "Pas de nouvelles pour l'instant.",
    };
    assert.deepEqual(await textes(), FR);
    await page.click('[data-langue="fr"]');
    await s.calme(page);
    assert.equal(await compter(page, "regler_langue"), 2, "the current language is not sent again");
    // The stored choice holds at the next start.
    await page.reload();
    await page.clock.runFor(10);
    await s.calme(page);
    assert.deepEqual(await textes(), FR);
    assert.deepEqual((await s.appels(page, "regler_langue"))[0].args, { anglais: false });
    await page.click('[data-langue="en"]');
    await s.calme(page);
    const en = await textes();
    assert.deepEqual([en.lang, en.fixes[0], en.outils, en.presses, en.message],
      ["en", "The real Earth, by sky and sea", "Tools", ["true", "false"], "The game is up to date."]);
    await fermer();
  });
  await t.test("during an operation: the message follows at the next report, the button keeps its text", async () => {
    const { page, fermer } = await ouvrir({ reponses: { etat: MISE_A_JOUR, installer: "attendre" } });
    await page.click("#b-principal");
    await emettre(page, { etape: "assemblage", fait: 1, total: 2 });
    await page.click('[data-langue="fr"]');
    await s.calme(page);
    assert.equal((await s.ecran(page)).message, "Putting files in place… 50 %");
    await emettre(page, { etape: "assemblage", fait: 1, total: 2 });
    const vu = await s.ecran(page);
    assert.deepEqual([vu.message, vu.bouton], ["Mise en place des fichiers… 50 %", "Please wait…"]);
    await fermer();
  });
  await t.test("after a failed first query the retry stays offered", async () => {
    const { page, fermer } = await ouvrir({ reponses: { etat: { erreur: "boom" } } });
    await page.click('[data-langue="fr"]');
    await s.calme(page);
    const vu = await s.ecran(page);
    assert.deepEqual([vu.message, vu.detail, vu.bouton, vu.action], ["Le lanceur a un problème.", "boom", "Réessayer", "verifier"]);
    await fermer();
  });
});
