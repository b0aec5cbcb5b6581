// Layout and look: the panel's width at the minimum window size, what scrolls,
// the fonts, the colour schemes, and screenshots kept as test artefacts for a
// person to look at.
"use strict";

const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const s = require("./soutien");

s.exigerNavigateur();

const ARTEFACTS = process.env.LANCEUR_ARTEFACTS || path.resolve("test-artefacts/page");
let navigateur;
let serveur;
before(async () => {
  fs.mkdirSync(ARTEFACTS, { recursive: true });
  serveur = await s.demarrerServeur();
  navigateur = await s.lancerNavigateur();
});
after(async () => {
  await navigateur?.close();
  serveur?.fermer();
});

const NOUVELLES = [
  {
    date: "2026-12-14", version: "1.2.0",
    en: { titre: "Winter winds", nouveau: ["Snow over the Alps", "Night flights with the real moon"], ameliore: ["Smoother clouds"], corrige: ["The map no longer freezes at the date line"] },
    fr: { titre: "Vents d'hiver", nouveau: ["La neige sur les Alpes", "Vols de nuit sous la vraie lune"], ameliore: ["Des nuages plus doux"], corrige: ["La carte ne gèle plus sur la ligne de changement de date"] },
  },
  {
    date: "2026-11-02", version: "1.1.0",
    en: { titre: "Sea breeze", nouveau: ["Coastal winds"], ameliore: [], corrige: ["Landing on water"] },
    fr: { titre: "Brise de mer", nouveau: ["Les vents côtiers"], ameliore: [], corrige: ["L'amerrissage"] },
  },
  { date: "2026-09-20", titre: "Bienvenue", texte: "Première version d'essai : un ballon, toute la Terre." },
];
const VITRINE = {
  etat: { ok: { ...s.ETAT, version_locale: "1.1.0", a_telecharger: 250000000, besoin: 350000000 } },
  nouvelles: { ok: NOUVELLES },
  serveur_etat: { ok: { en_ligne: true, joueurs: 12, joueurs_max: 64 } },
  lanceur_verifier: { ok: { version: "0.5.0", taille: 4800000, actuelle: "0.4.0" } },
};

async function pret(page) {
  await page.evaluate(() => Promise.all([
    document.fonts.ready,
    new Promise((r) => {
      const image = new Image();
      image.onload = r;
      image.onerror = r;
      image.src = "images/fond.jpg";
    }),
  ]));
}

function mesures(page) {
  return page.evaluate(() => {
    const boite = (sel) => document.querySelector(sel).getBoundingClientRect();
    const racine = document.scrollingElement;
    const liste = document.getElementById("nouvelles");
    return {
      panneau: boite(".panneau").width,
      image: boite(".image").width,
      fenetre: window.innerWidth,
      pageDefile: racine.scrollHeight > racine.clientHeight || racine.scrollWidth > racine.clientWidth,
      listeDefile: liste.scrollHeight > liste.clientHeight && getComputedStyle(liste).overflowY === "auto",
      fond: getComputedStyle(document.body).backgroundColor,
      carte: getComputedStyle(document.querySelector(".barre")).backgroundColor,
      vif: getComputedStyle(document.documentElement).getPropertyValue("--rouge-vif").trim(),
      soleil: getComputedStyle(document.documentElement).getPropertyValue("--soleil").trim(),
      archivo: Array.from(document.fonts).filter((f) => f.family.replace(/"/g, "") === "Archivo" && f.status === "loaded").length,
      bandeau: boite("#bandeau").right <= boite(".image").right && boite("#bandeau").top >= boite(".image").top,
    };
  });
}

const VUES = [
  ["880x560-clair", { width: 880, height: 560 }, false],
  ["880x560-sombre", { width: 880, height: 560 }, true],
  ["1040x640-clair", { width: 1040, height: 640 }, false],
  ["1040x640-sombre", { width: 1040, height: 640 }, true],
];

test("layout, colours and screenshots", { concurrency: 4 }, async (t) => {
  await Promise.all(VUES.map(([nom, taille, sombre]) => t.test(nom, async () => {
    const { page, fermer } = await s.ouvrir(navigateur, serveur.base, { taille, sombre, reponses: VITRINE });
    await pret(page);
    const m = await mesures(page);
    if (taille.width === 880) assert.equal(m.panneau, 340, "the panel keeps its minimum width");
    else assert.ok(Math.abs(m.panneau - 0.38 * taille.width) < 0.5, `panel ${m.panneau}`);
    assert.equal(m.panneau + m.image, m.fenetre);
    assert.equal(m.pageDefile, false, "the page itself never scrolls");
    assert.equal(m.archivo, 1, "the Latin face of Archivo is loaded (the other is not needed)");
    assert.equal(m.fond, sombre ? "rgb(16, 22, 29)" : "rgb(243, 241, 236)");
    assert.equal(m.carte, sombre ? "rgb(27, 36, 45)" : "rgb(255, 255, 255)");
    assert.deepEqual([m.vif, m.soleil], ["#e0492d", "#e7a634"], "the same in both schemes");
    assert.ok(m.bandeau, "the banner sits over the picture");
    if (taille.height === 560) assert.ok(m.listeDefile, "only the news list scrolls");
    await page.screenshot({ path: path.join(ARTEFACTS, `page-${nom}.png`), animations: "disabled" });
    await fermer();
  })));
});

test("long folder path: one line with an ellipsis, wrapped in the menu and the dialog", async () => {
  const long = "/media/joueur/Disque de sauvegarde numéro deux/Jeux et simulateurs/Aéronautique/Montgolfières";
  const { page, fermer } = await s.ouvrir(navigateur, serveur.base, {
    taille: { width: 880, height: 560 },
    reponses: { ...VITRINE, etat: { ok: { ...s.ETAT, installe: false, version_locale: null, a_telecharger: 1800000000, dossier: long, dossier_defaut: false } } },
  });
  await pret(page);
  const ligne = await page.evaluate(() => {
    const texte = document.getElementById("lieu-texte");
    const lieu = document.getElementById("lieu").getBoundingClientRect();
    return {
      coupe: texte.scrollWidth > texte.clientWidth,
      ellipse: getComputedStyle(texte).textOverflow,
      uneLigne: texte.getBoundingClientRect().height < 25,
      liensVisibles: document.getElementById("b-defaut").getBoundingClientRect().right <= lieu.right + 0.5,
    };
  });
  assert.deepEqual(ligne, { coupe: true, ellipse: "ellipsis", uneLigne: true, liensVisibles: true });
  await page.screenshot({ path: path.join(ARTEFACTS, "page-880x560-dossier-long.png"), animations: "disabled" });
  await page.click("#b-outils");
  const info = await page.evaluate(() => {
    const r = document.getElementById("menu-dossier").getBoundingClientRect();
    const m = document.getElementById("menu").getBoundingClientRect();
    const o = document.getElementById("b-outils").getBoundingClientRect();
    return { hauteur: r.height, largeur: m.width, dessus: o.top - m.bottom, droite: Math.abs(o.right - m.right) };
  });
  assert.ok(info.hauteur > 30, "the menu's folder line wraps");
  assert.ok(info.largeur >= 280 && info.largeur <= 380, `menu width ${info.largeur}`);
  assert.deepEqual([info.dessus, info.droite], [8, 0], "the menu opens 8px above the Tools button, right-aligned");
  await page.screenshot({ path: path.join(ARTEFACTS, "page-880x560-menu.png"), animations: "disabled" });
  await fermer();
});

// Every button reached with the keyboard shows its own ring, 3px of
// --soleil 2px away, and no ancestor clips it; the language buttons' group
// draws none of its own.
test("keyboard focus: each button its own ring", async () => {
  const { page, fermer } = await s.ouvrir(navigateur, serveur.base, { reponses: VITRINE });
  await pret(page);
  await page.click("#b-outils");  // the menu's entries join the tab order
  await page.keyboard.press("Escape");
  await page.evaluate(() => document.activeElement?.blur());
  const vus = new Map();
  for (let i = 0; i < 30; i++) {
    await page.keyboard.press("Tab");
    const etat = await page.evaluate(() => {
      const b = document.activeElement;
      if (!b || b.tagName !== "BUTTON") return null;
      const style = getComputedStyle(b);
      const r = b.getBoundingClientRect();
      const marge = parseFloat(style.outlineWidth) + parseFloat(style.outlineOffset);
      let coupe = null;
      for (let a = b.parentElement; a && a !== document.documentElement; a = a.parentElement) {
        const sa = getComputedStyle(a);
        if (sa.overflowX === "visible" && sa.overflowY === "visible") continue;
        const ra = a.getBoundingClientRect();
        if (r.left - marge < ra.left || r.top - marge < ra.top || r.right + marge > ra.right || r.bottom + marge > ra.bottom)
          coupe = a.className || a.tagName;
      }
      const groupe = b.closest(".langues");
      return {
        nom: b.id || `langue-${b.dataset.langue}`,
        anneau: `${style.outlineStyle} ${style.outlineWidth} ${style.outlineColor} ${style.outlineOffset}`,
        coupe,
        groupe: groupe ? getComputedStyle(groupe).outlineStyle : null,
      };
    });
    if (!etat || vus.has(etat.nom)) continue;
    vus.set(etat.nom, etat);
  }
  for (const nom of ["langue-en", "langue-fr", "b-outils", "b-principal", "b-lanceur"])
    assert.ok(vus.has(nom), `${nom} never took the focus: ${[...vus.keys()]}`);
  for (const [nom, etat] of vus) {
    assert.equal(etat.anneau, "solid 3px rgb(231, 166, 52) 2px", nom);
    assert.equal(etat.coupe, null, `${nom}: its ring is clipped`);
    if (nom.startsWith("langue-")) assert.equal(etat.groupe, "none", `${nom}: the group draws a ring`);
  }
  await page.focus('.langues button[data-langue="fr"]');  // after keys, a focus that shows
  await page.screenshot({ path: path.join(ARTEFACTS, "page-1040x640-focus.png"), animations: "disabled" });
  await fermer();
});

test("confirmation dialog look", async () => {
  const { page, fermer } = await s.ouvrir(navigateur, serveur.base, {
    sombre: true, reponses: { ...VITRINE, etat: { ok: s.ETAT } },
  });
  await pret(page);
  await page.click("#b-outils");
  await page.click("#b-desinstaller");
  const largeur = await page.evaluate(() => document.getElementById("boite").getBoundingClientRect().width);
  assert.equal(largeur, 480);
  await page.screenshot({ path: path.join(ARTEFACTS, "page-1040x640-sombre-boite.png"), animations: "disabled" });
  await fermer();
});

test("installing, in French", async () => {
  const { page, fermer } = await s.ouvrir(navigateur, serveur.base, {
    langue: "fr", reponses: { ...VITRINE, installer: "attendre" },
  });
  await pret(page);
  await page.click("#b-principal");
  await page.clock.runFor(1000);
  await page.evaluate(() => window.__pont.emettre("progression", { etape: "telechargement", fait: 96000000, total: 250000000 }));
  await page.screenshot({ path: path.join(ARTEFACTS, "page-1040x640-clair-installation.png"), animations: "disabled" });
  await fermer();
});

test("without the bridge", async () => {
  const { page, fermer } = await s.ouvrir(navigateur, serveur.base, { sansPont: true });
  await pret(page);
  await page.screenshot({ path: path.join(ARTEFACTS, "page-1040x640-sans-pont.png"), animations: "disabled" });
  await fermer();
});

// Words that cannot wrap at a space: a piece's address after a failed
// download, a path in a host error, a place name in the news.
const EMPREINTE = "3f9a1c7e5b2d8046f1e3a9c5b7d20486e1f3a5c7b9d0e2f4a6c8b1d3e5f7a9c0";
const ADRESSE = `error sending request for url (http://cdn.cloudmere.example/morceaux/45/${EMPREINTE}.zst)`;
const CHEMIN =
  "can't open /home/joueur/.local/share/cloudmere/jeu/Cloudmere/Content/Paks/Terrain/Europe/AuvergneRhoneAlpes/pakchunk12_LinuxNoEditor.ucas.partiel";
const TAILLES = [["1040x640", { width: 1040, height: 640 }], ["880x560", { width: 880, height: 560 }]];
const LANGUES = ["en", "fr"];

// Each case: what gets the long word there, the element showing it, the zone
// it must stay in, and the controls it must leave alone; `fichier` names its
// screenshots.
const DETAILS_LONGS = [
  {
    nom: "piece address after a failed download",
    fichier: "adresse",
    reponses: { ...VITRINE, lanceur_verifier: { ok: null }, installer: { erreur: ADRESSE } },
    geste: "#b-principal", mot: EMPREINTE,
    texte: "#detail", zone: ".etat", voisins: [".langues", "#b-outils", "#b-principal"],
  },
  {
    nom: "path in a failed state query",
    fichier: "chemin",
    reponses: { ...VITRINE, lanceur_verifier: { ok: null }, etat: { erreur: CHEMIN } },
    geste: null, mot: CHEMIN,
    texte: "#detail", zone: ".etat", voisins: [".langues", "#b-outils", "#b-principal"],
  },
  {
    nom: "path in a failed launcher update",
    fichier: "bandeau",
    reponses: { ...VITRINE, lanceur_mettre_a_jour: { erreur: CHEMIN } },
    geste: "#b-lanceur", mot: CHEMIN,
    texte: "#bandeau-detail", zone: ".bandeau p", voisins: ["#b-lanceur"],
  },
];

// Where the text is drawn (its line boxes, not its element's box, which
// stays put while the text runs out of it), beside the boxes it must respect.
function boitesDuTexte(page, cas) {
  return page.evaluate(({ texte, zone, voisins }) => {
    const plat = (r) => ({ gauche: r.left, droite: r.right, haut: r.top, bas: r.bottom });
    const plage = document.createRange();
    plage.selectNodeContents(document.querySelector(texte));
    const racine = document.scrollingElement;
    return {
      contenu: document.querySelector(texte).textContent,
      texte: plat(plage.getBoundingClientRect()),
      zone: plat(document.querySelector(zone).getBoundingClientRect()),
      voisins: voisins.map((v) => [v, plat(document.querySelector(v).getBoundingClientRect())]),
      fenetre: { droite: window.innerWidth, bas: window.innerHeight },
      pageDefile: racine.scrollHeight > racine.clientHeight || racine.scrollWidth > racine.clientWidth,
    };
  }, cas);
}

const chevauche = (a, b) => a.gauche < b.droite && b.gauche < a.droite && a.haut < b.bas && b.haut < a.bas;

test("long words in details stay in their zone", { concurrency: 4 }, async (t) => {
  const essais = [];
  for (const cas of DETAILS_LONGS) for (const [nomTaille, taille] of TAILLES) for (const langue of LANGUES) {
    essais.push(t.test(`${cas.nom}, ${nomTaille}, ${langue}`, async () => {
      const { page, fermer } = await s.ouvrir(navigateur, serveur.base, { taille, langue, reponses: cas.reponses });
      await pret(page);
      if (cas.geste) {
        await page.click(cas.geste);
        await s.calme(page);
      }
      const m = await boitesDuTexte(page, cas);
      assert.ok(m.contenu.includes(cas.mot), `the long word is shown: ${m.contenu}`);
      assert.ok(m.texte.gauche >= m.zone.gauche - 0.5 && m.texte.droite <= m.zone.droite + 0.5,
        `text ${m.texte.gauche}-${m.texte.droite} outside its zone ${m.zone.gauche}-${m.zone.droite}`);
      for (const [nom, boite] of m.voisins) {
        assert.ok(!chevauche(m.texte, boite), `the text is drawn over ${nom}`);
        assert.ok(boite.droite <= m.fenetre.droite && boite.bas <= m.fenetre.bas, `${nom} is pushed out of the window`);
      }
      assert.equal(m.pageDefile, false, "the page itself never scrolls");
      await page.screenshot({ path: path.join(ARTEFACTS, `page-${nomTaille}-${langue}-${cas.fichier}-long.png`), animations: "disabled" });
      await fermer();
    }));
  }
  await Promise.all(essais);
});

const NOUVELLES_LONGUES = [
  {
    date: "2026-12-14",
    en: { titre: "Over Llanfairpwllgwyngyllgogerychwyrndrobwllllantysiliogogogoch", nouveau: [`Notes at ${CHEMIN}`] },
    fr: { titre: "Au-dessus de Llanfairpwllgwyngyllgogerychwyrndrobwllllantysiliogogogoch", corrige: [`Notes dans ${CHEMIN}`] },
  },
  { date: "2026-11-02", titre: "Sailboatsandballoonsandsailboatsandballoonsandsailboats", texte: ADRESSE },
  ...NOUVELLES,
];

// The news list scrolls vertically only: a long word breaks instead of
// widening the list.
test("long words in the news break inside the list", { concurrency: 4 }, async (t) => {
  const essais = [];
  for (const [nomTaille, taille] of TAILLES) for (const langue of LANGUES) {
    essais.push(t.test(`${nomTaille}, ${langue}`, async () => {
      const { page, fermer } = await s.ouvrir(navigateur, serveur.base, {
        taille, langue, reponses: { ...VITRINE, nouvelles: { ok: NOUVELLES_LONGUES } },
      });
      await pret(page);
      const m = await page.evaluate(() => {
        const liste = document.getElementById("nouvelles");
        return { titre: liste.querySelector("h3").textContent, largeur: [liste.scrollWidth, liste.clientWidth] };
      });
      assert.match(m.titre, /Llanfairpwll/);
      assert.equal(m.largeur[0], m.largeur[1], "the list's content is as wide as the list");
      await page.screenshot({ path: path.join(ARTEFACTS, `page-${nomTaille}-${langue}-nouvelles-longues.png`), animations: "disabled" });
      await fermer();
    }));
  }
  await Promise.all(essais);
});

// The colours of a region of the window, read back from a screenshot.
async function pixels(page, clip) {
  const png = await page.screenshot({ clip, animations: "disabled" });
  return page.evaluate(async (base64) => {
    const image = new Image();
    image.src = `data:image/png;base64,${base64}`;
    await image.decode();
    const toile = document.createElement("canvas");
    toile.width = image.width;
    toile.height = image.height;
    const contexte = toile.getContext("2d");
    contexte.drawImage(image, 0, 0);
    const { data } = contexte.getImageData(0, 0, image.width, image.height);
    const sortie = [];
    for (let i = 0; i < data.length; i += 4) sortie.push([data[i], data[i + 1], data[i + 2]]);
    return sortie;
  }, png.toString("base64"));
}

// The two language buttons touch: the side of a focused button's ring that
// lies over its neighbour must be drawn, whichever of the two is pressed.
test("a language button's focus ring is drawn over its neighbour", { concurrency: 4 }, async (t) => {
  const SOLEIL = [231, 166, 52];
  const essais = [];
  for (const [nomTaille, taille] of TAILLES) for (const choisie of LANGUES) for (const focus of LANGUES) {
    essais.push(t.test(`${nomTaille}, ${choisie} chosen, ${focus} focused`, async () => {
      const { page, fermer } = await s.ouvrir(navigateur, serveur.base, { taille, langue: choisie, reponses: VITRINE });
      await pret(page);
      await page.keyboard.press("Tab");  // a keyboard user: the focus shows
      await page.focus(`.langues button[data-langue="${focus}"]`);
      const b = await page.evaluate(() => {
        const bouton = document.activeElement;
        const r = bouton.getBoundingClientRect();
        return { visible: bouton.matches(":focus-visible"), gauche: r.left, droite: r.right, haut: r.top, bas: r.bottom };
      });
      assert.ok(b.visible, "the focus shows");
      // The ring is 3px wide, 2px off the button: the whole pixels between,
      // on the side facing the other button, away from the corners.
      const x = focus === "en" ? Math.ceil(b.droite + 2) : Math.ceil(b.gauche - 5);
      const largeur = (focus === "en" ? Math.floor(b.droite + 5) : Math.floor(b.gauche - 2)) - x;
      const y = Math.ceil(b.haut) + 4;
      const hauteur = Math.floor(b.bas) - 4 - y;
      assert.ok(largeur >= 2 && hauteur > 10, `ring strip ${largeur}x${hauteur}`);
      const vus = await pixels(page, { x, y, width: largeur, height: hauteur });
      const autres = vus.filter((p) => p.some((c, i) => Math.abs(c - SOLEIL[i]) > 8));
      assert.deepEqual(autres.slice(0, 3), [], `${autres.length} of ${vus.length} pixels of the ring are not its colour`);
      if (nomTaille === "1040x640" && choisie !== focus)
        await page.screenshot({ path: path.join(ARTEFACTS, `page-1040x640-${choisie}-focus-${focus}.png`), animations: "disabled" });
      await fermer();
    }));
  }
  await Promise.all(essais);
});
