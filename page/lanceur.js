// Launcher page script. Everything the page knows comes from the host's
// commands through the bridge object that the window shell puts on the global
// object; without it the page stays inert. Every user text is chosen by L()
// when it is built, so texts built after a language switch follow it.
"use strict";

// ---------------------------------------------------------------------------
// Bridge, state and constants

const pont = globalThis.__LANCEUR__ ?? null;
const invoke = pont && typeof pont.invoke === "function" ? pont.invoke.bind(pont) : null;
const listen = invoke && typeof pont.listen === "function" ? pont.listen.bind(pont) : null;

const DEUX_MINUTES = 120000;
const QUINZE_SECONDES = 15000;
const DIX_MINUTES = 600000;
const SEUIL_FOCUS = 10000;

function lireLangueStockee() {
  try {
    return localStorage.getItem("langue") === "fr" ? "fr" : "en";
  } catch {
    return "en";
  }
}

let langue = lireLangueStockee();
let etat = null;
let occupe = false;
let mesure = { t: 0, fait: 0, debit: 0 };
let dejaTelecharge = false;
let dernierControle = 0;
let majLanceurEnCours = false;
let nouvellesRecues = null;
let serveurRecu = null;
let majLanceur = null;

const E = {};
for (const id of [
  "message", "detail", "jauge", "jauge-plein", "b-principal", "menu", "b-outils",
  "menu-dossier", "b-dossier", "b-verifier", "b-deplacer", "b-desinstaller", "lieu",
  "lieu-texte", "b-choisir", "b-defaut", "nouvelles", "serveur", "serveur-texte", "bandeau",
  "bandeau-detail", "b-lanceur", "image", "boite", "boite-titre", "boite-texte", "boite-oui",
  "boite-non",
]) {
  E[id] = document.getElementById(id);
}
const boutonsLangue = Array.from(document.querySelectorAll(".langues button"));

// Fixed texts of the document, rewritten at every language change.
const TEXTES = {
  "titre-page": ["The real Earth, by sky and sea", "La vraie Terre, par le ciel et la mer"],
  intro: [
    "Test version. The whole world at real size, with the real wind of the moment. Hot-air balloons today, sailboats soon.",
    "Version d'essai. Le monde entier à sa vraie taille, avec le vrai vent du moment. La nuvolène aujourd'hui, les voiliers bientôt.",
  ],
  "titre-nouvelles": ["What's new", "Nouveautés"],
  "bandeau-titre": ["A new version of the launcher is ready", "Une nouvelle version du lanceur est prête"],
  "b-lanceur": ["Update the launcher", "Mettre à jour le lanceur"],
  "b-choisir": ["Choose another folder…", "Choisir un autre dossier…"],
  "b-defaut": ["Back to the default folder", "Remettre le dossier par défaut"],
  "b-outils": ["Tools", "Outils"],
  "b-dossier": ["Open the game folder", "Ouvrir le dossier du jeu"],
  "b-verifier": ["Check and repair files", "Vérifier et réparer les fichiers"],
  "b-deplacer": ["Move the game…", "Déplacer le jeu…"],
  "b-desinstaller": ["Uninstall the game", "Désinstaller le jeu"],
  "boite-non": ["Cancel", "Annuler"],
};

// ---------------------------------------------------------------------------
// Texts and display helpers

function L(anglais, francais) {
  return langue === "en" ? anglais : francais;
}

function texteErreur(erreur) {
  return String(erreur);
}

function afficher(texte, sousTexte, erreur) {
  E.message.textContent = texte;
  E.message.classList.toggle("erreur", erreur === true);
  E.detail.textContent = sousTexte ?? "";
}

function bouton_(texte, action, jouer) {
  const b = E["b-principal"];
  b.textContent = texte;
  b.dataset.action = action || "";
  b.disabled = !action;
  b.classList.toggle("jouer", jouer === true);
}

function jaugeA(fraction) {
  if (fraction === null) {
    E.jauge.hidden = true;
    return;
  }
  E.jauge.hidden = false;
  const pourcent = Math.min(100, Math.max(0, fraction * 100));
  E["jauge-plein"].style.width = pourcent.toFixed(1) + "%";
}

function patiente() {
  return L("Please wait…", "Patiente…");
}

function nombre(valeur, decimales) {
  return valeur.toLocaleString(langue === "en" ? "en-GB" : "fr-FR", {
    minimumFractionDigits: decimales,
    maximumFractionDigits: decimales,
  });
}

// The thresholds are tested on the count itself, before rounding, so 999,999
// bytes read "1,000 kB" and 99,999,999 bytes "100.0 MB".
function taille(octets) {
  const n = Number(octets);
  if (n >= 1e12) return nombre(n / 1e12, 1) + L(" TB", " To");
  if (n >= 1e9) return nombre(n / 1e9, 1) + L(" GB", " Go");
  if (n >= 1e6) return nombre(n / 1e6, n < 1e8 ? 1 : 0) + L(" MB", " Mo");
  if (n >= 1e3) return nombre(n / 1e3, 0) + L(" kB", " ko");
  return nombre(Math.round(n), 0) + L(" bytes", " octets");
}

// ---------------------------------------------------------------------------
// Game state

// Resolves true when the state was shown (or the answer was dropped because an
// operation started meanwhile), false when the query failed.
async function verifier(silencieux) {
  if (!silencieux) {
    occupe = true;
    jaugeA(null);
    afficher(L("Looking for updates…", "Recherche des mises à jour…"), "");
    bouton_(patiente(), null);
  }
  let reponse;
  try {
    reponse = await invoke("etat", {});
  } catch (erreur) {
    if (!silencieux) {
      occupe = false;
      afficher(L("The launcher has a problem.", "Le lanceur a un problème."), texteErreur(erreur), true);
      bouton_(L("Try again", "Réessayer"), "verifier");
    }
    return false;
  }
  if (!silencieux) {
    occupe = false;
  } else if (occupe) {
    return true;
  }
  etat = reponse;
  montrerEtat(etat);
  return true;
}

// The silent refresh after an operation. When it fails the operation's last
// message stays, and the main button offers a fresh query instead of staying
// disabled.
async function relireEtat() {
  const montre = await verifier(true);
  if (!montre && !occupe) bouton_(L("Try again", "Réessayer"), "verifier");
  return montre;
}

function montrerEtat(e) {
  majMenu(e);
  majLieu(e);
  const manqueDePlace = e.libre !== null && e.libre !== undefined && e.besoin > e.libre;
  const jouer = () => bouton_(L("Play", "Jouer"), "jouer", true);
  if (e.hors_ligne && e.installe) {
    afficher(
      L("Can't reach the server.", "Serveur injoignable."),
      L(`You can play version ${e.version_locale}, but the map needs the internet.`,
        `Tu peux jouer avec la version ${e.version_locale}, mais la carte a besoin d'internet.`),
      true);
    jouer();
  } else if (e.hors_ligne) {
    afficher(
      L("Can't reach the server.", "Serveur injoignable."),
      L("Check your internet connection, then try again.", "Vérifie ta connexion à internet, puis réessaie."),
      true);
    bouton_(L("Try again", "Réessayer"), "verifier");
  } else if (!e.installe && (e.libre === null || e.libre === undefined)) {
    afficher(
      L("The drive for this folder can't be found.", "Le disque de ce dossier est introuvable."),
      L("Plug the drive in, or choose another folder.", "Branche le disque, ou choisis un autre dossier."),
      true);
    bouton_(L("Install", "Installer"), null);
  } else if (!e.installe && manqueDePlace) {
    afficher(
      L("Not enough space on this drive.", "Pas assez de place sur ce disque."),
      L(`The installation needs ${taille(e.besoin)} free, there is ${taille(e.libre)} left. Choose another folder.`,
        `Il faut ${taille(e.besoin)} de libre pour l'installation, il reste ${taille(e.libre)}. Choisis un autre dossier.`),
      true);
    bouton_(L("Install", "Installer"), null);
  } else if (!e.installe) {
    afficher(
      L("The game isn't installed yet.", "Le jeu n'est pas encore installé."),
      L(`Version ${e.version_serveur} · ${taille(e.a_telecharger)} to download, ${taille(e.taille_jeu)} on disk.`,
        `Version ${e.version_serveur} · ${taille(e.a_telecharger)} à télécharger, ${taille(e.taille_jeu)} sur le disque.`));
    bouton_(L("Install", "Installer"), "installer");
  } else if (e.version_locale !== e.version_serveur && e.jeu_lance) {
    afficher(
      L(`New version ${e.version_serveur} available.`, `Nouvelle version ${e.version_serveur} disponible.`),
      L("Close the game to update it.", "Ferme le jeu pour le mettre à jour."));
    bouton_(L("Update", "Mettre à jour"), null);
  } else if (e.version_locale !== e.version_serveur && manqueDePlace) {
    afficher(
      L("Not enough space for the update.", "Pas assez de place pour la mise à jour."),
      L(`It needs ${taille(e.besoin)} free, there is ${taille(e.libre)} left. Free some space, or move the game (Tools menu).`,
        `Il faut ${taille(e.besoin)} de libre, il reste ${taille(e.libre)}. Fais de la place, ou déplace le jeu (menu Outils).`),
      true);
    bouton_(L("Update", "Mettre à jour"), null);
  } else if (e.version_locale !== e.version_serveur) {
    afficher(
      L(`New version ${e.version_serveur} available.`, `Nouvelle version ${e.version_serveur} disponible.`),
      L(`You have version ${e.version_locale} · ${taille(e.a_telecharger)} to download.`,
        `Tu as la version ${e.version_locale} · ${taille(e.a_telecharger)} à télécharger.`));
    bouton_(L("Update", "Mettre à jour"), "installer");
  } else {
    afficher(
      e.jeu_lance
        ? L("The game is running. Have a good flight!", "Le jeu est lancé. Bon vol !")
        : L("The game is up to date.", "Le jeu est à jour."),
      `Version ${e.version_locale}.`);
    jouer();
  }
}

function majMenu(e) {
  const dossier = e ? e.dossier : "";
  E["menu-dossier"].textContent = !e
    ? ""
    : e.installe
      ? L("The game is in: ", "Le jeu est dans : ") + dossier
      : L("The game will go in: ", "Le jeu ira dans : ") + dossier;
  E["b-verifier"].disabled = !(e && e.installe && !e.hors_ligne);
  E["b-deplacer"].disabled = !(e && e.installe);
  E["b-desinstaller"].disabled = !(e && e.marque);
}

function majLieu(e) {
  if (!e || e.installe) {
    E.lieu.hidden = true;
    return;
  }
  let texte = L("Folder: ", "Dossier : ") + e.dossier;
  if (e.dossier_defaut) texte += L(" (default)", " (par défaut)");
  if (e.libre !== null && e.libre !== undefined) {
    texte += " · " + taille(e.libre) + L(" free on this drive", " libres sur ce disque");
  }
  E["lieu-texte"].textContent = texte;
  E["lieu-texte"].title = e.dossier;
  E["b-defaut"].hidden = e.dossier_defaut === true;
  E.lieu.hidden = false;
}

// ---------------------------------------------------------------------------
// Background checks

async function controleEnLigne() {
  if (occupe || etat === null) return;
  dernierControle = Date.now();
  let apercu;
  try {
    apercu = await invoke("apercu", {});
  } catch {
    return;
  }
  if (occupe || etat === null || !apercu || typeof apercu !== "object") return;
  const version = apercu.version_serveur;
  const nouvelleVersion = typeof version === "string" && version !== "" && version !== etat.version_serveur;
  if (nouvelleVersion || apercu.jeu_lance !== etat.jeu_lance) {
    await verifier(true);
    if (nouvelleVersion) nouvelles();
  }
}

function controleSiBesoin() {
  if (Date.now() - dernierControle > SEUIL_FOCUS) controleEnLigne();
}

// ---------------------------------------------------------------------------
// Server badge

async function serveur() {
  let reponse;
  try {
    reponse = await invoke("serveur_etat", {});
  } catch {
    return;
  }
  if (!reponse || typeof reponse !== "object") return;
  serveurRecu = reponse;
  afficherServeur();
}

function afficherServeur() {
  const s = serveurRecu;
  if (s === null) return;
  const pastille = E.serveur;
  pastille.classList.toggle("en-ligne", s.en_ligne === true);
  let texte;
  let bulle = null;
  if (s.en_ligne === true) {
    texte = L("Server online · ", "Serveur en ligne · ") + s.joueurs +
      (s.joueurs > 1 ? L(" players", " joueurs") : L(" player", " joueur"));
    if (s.joueurs_max !== 0) {
      bulle = L(`${s.joueurs} of ${s.joueurs_max} places taken.`, `${s.joueurs} sur ${s.joueurs_max} places prises.`);
    }
  } else {
    texte = L("Server offline", "Serveur hors ligne");
    bulle = L("The multiplayer server isn't answering right now.", "Le serveur multijoueur ne répond pas pour l'instant.");
  }
  E["serveur-texte"].textContent = texte;
  if (bulle === null) pastille.removeAttribute("title");
  else pastille.title = bulle;
  pastille.hidden = false;
}

// ---------------------------------------------------------------------------
// News

async function nouvelles() {
  try {
    const reponse = await invoke("nouvelles", {});
    nouvellesRecues = Array.isArray(reponse) ? reponse : [];
  } catch {
    nouvellesRecues = [];
  }
  afficherNouvelles();
}

function elementVide(texte) {
  const li = document.createElement("li");
  li.className = "vide";
  li.textContent = texte;
  return li;
}

// A date of the form YYYY-MM-DD is read as local noon of that day, so that no
// time zone moves it to a neighbouring day; any other date is shown as given.
function dateLongue(date) {
  const t = document.createElement("time");
  if (!date) return t;
  const texte = String(date);
  const jour = /^\d{4}-\d{2}-\d{2}$/.test(texte) ? new Date(texte + "T12:00:00") : null;
  if (jour && !Number.isNaN(jour.getTime())) {
    t.dateTime = texte;
    t.textContent = jour.toLocaleDateString(langue === "en" ? "en-GB" : "fr-FR", {
      day: "numeric", month: "long", year: "numeric",
    });
  } else {
    t.textContent = texte;
  }
  return t;
}

const RUBRIQUES = [
  ["nouveau", "New", "Nouveau"],
  ["ameliore", "Improved", "Amélioré"],
  ["corrige", "Fixed", "Corrigé"],
];

function afficherNouvelles() {
  const liste = E.nouvelles;
  liste.replaceChildren();
  if (nouvellesRecues === null) {
    liste.append(elementVide(L("Loading…", "Chargement…")));
    return;
  }
  for (const n of nouvellesRecues) {
    const objet = n !== null && typeof n === "object" ? n : {};
    const variante = objet[langue] || objet.en || objet.fr || null;
    const li = document.createElement("li");
    li.append(dateLongue(objet.date));
    const titre = document.createElement("h3");
    titre.textContent = (variante && variante.titre) || objet.titre || "";
    li.append(titre);
    if (variante) {
      for (const [cle, anglais, francais] of RUBRIQUES) {
        const points = variante[cle];
        if (!Array.isArray(points) || points.length === 0) continue;
        const rubrique = document.createElement("h4");
        rubrique.className = "rubrique " + cle;
        rubrique.textContent = L(anglais, francais);
        const ul = document.createElement("ul");
        for (const point of points) {
          const item = document.createElement("li");
          item.textContent = point;
          ul.append(item);
        }
        li.append(rubrique, ul);
      }
    } else if (objet.texte) {
      const p = document.createElement("p");
      p.textContent = objet.texte;
      li.append(p);
    }
    liste.append(li);
  }
  if (liste.children.length === 0) {
    liste.append(elementVide(L("No news for now.", "Pas de nouvelles pour l'instant.")));
  }
}

// ---------------------------------------------------------------------------
// Launcher-update banner

async function verifierLanceur() {
  if (majLanceurEnCours) return;
  let reponse;
  try {
    reponse = await invoke("lanceur_verifier", {});
  } catch {
    return;
  }
  if (majLanceurEnCours) return;
  majLanceur = reponse && typeof reponse === "object" ? reponse : null;
  afficherBandeau();
}

function afficherBandeau() {
  if (majLanceurEnCours) return;
  const m = majLanceur;
  if (!m) {
    E.bandeau.hidden = true;
    return;
  }
  E["bandeau-detail"].textContent = L(
    `Version ${m.version} (you have ${m.actuelle}). It installs in a few seconds, then the launcher reopens by itself.`,
    `Version ${m.version} (tu as la ${m.actuelle}). Elle s'installe en quelques secondes, puis le lanceur se rouvre tout seul.`);
  E["b-lanceur"].textContent = L("Update the launcher", "Mettre à jour le lanceur");
  E["b-lanceur"].disabled = false;
  E.bandeau.hidden = false;
}

// ---------------------------------------------------------------------------
// Busy state and the main button

function fermerMenu() {
  E.menu.hidden = true;
  E["b-outils"].setAttribute("aria-expanded", "false");
}

function commencer() {
  occupe = true;
  fermerMenu();
  E["b-outils"].disabled = true;
  E["b-choisir"].disabled = true;
  E["b-defaut"].disabled = true;
  bouton_(patiente(), null);
}

function terminer() {
  occupe = false;
  E["b-outils"].disabled = false;
  E["b-choisir"].disabled = false;
  E["b-defaut"].disabled = false;
  jaugeA(null);
}

function surBoutonPrincipal() {
  const action = E["b-principal"].dataset.action;
  if (action === "installer") installer(false);
  else if (action === "jouer") jouer();
  else if (action === "verifier") verifier(false);
}

// ---------------------------------------------------------------------------
// Install, update, repair and progress

function relecture() {
  return L("Every game file is read again, this can take a few minutes.",
    "Chaque fichier du jeu est relu, cela peut prendre quelques minutes.");
}

async function installer(reparer) {
  commencer();
  jaugeA(0);
  if (reparer) afficher(L("Checking files…", "Vérification des fichiers…"), relecture());
  else afficher(L("Getting ready…", "Préparation…"), "");
  mesure = { t: performance.now(), fait: 0, debit: 0 };
  dejaTelecharge = false;
  let version;
  try {
    version = await invoke("installer", { reparer: reparer === true });
  } catch (erreur) {
    terminer();
    const garde = dejaTelecharge ? L(" · What is already downloaded is kept.", " · Ce qui est déjà téléchargé est gardé.") : "";
    afficher(L("The installation stopped.", "L'installation s'est arrêtée."), texteErreur(erreur) + garde, true);
    bouton_(L("Try again", "Réessayer"), "installer");
    return;
  }
  terminer();
  const montre = await relireEtat();
  if (montre && !occupe && etat && etat.installe && etat.version_locale === etat.version_serveur) {
    afficher(L("The game is ready.", "Le jeu est prêt."), `Version ${version}.`);
  }
}

function duree(s) {
  if (!Number.isFinite(s) || !(s > 0)) return "";
  if (s < 60) return L("less than a minute", "moins d'une minute");
  const m = Math.round(s / 60);
  if (m < 60) return m + " min";
  return Math.floor(m / 60) + " h " + String(m % 60).padStart(2, "0");
}

function progression(p) {
  if (!p || typeof p !== "object") return;
  const fait = Number(p.fait) || 0;
  const total = Number(p.total) || 0;
  const fraction = total > 0 ? fait / total : 0;
  // Multiplying before dividing keeps exact percentages exact (29 of 100 is 29 %).
  const pourcent = (total > 0 ? Math.floor((fait * 100) / total) : 0) + " %";
  const faitSurTotal = taille(fait) + L(" of ", " sur ") + taille(total);
  switch (p.etape) {
    case "telechargement": {
      if (fait > 0) dejaTelecharge = true;
      const maintenant = performance.now();
      const dt = (maintenant - mesure.t) / 1000;
      if (dt >= 1) {
        const instant = (fait - mesure.fait) / dt;
        mesure.debit = mesure.debit !== 0 ? 0.7 * mesure.debit + 0.3 * instant : instant;
        mesure.t = maintenant;
        mesure.fait = fait;
      }
      const reste = mesure.debit > 0 ? (total - fait) / mesure.debit : NaN;
      let detail = faitSurTotal;
      if (mesure.debit > 0) detail += " · " + taille(mesure.debit) + "/s";
      const temps = duree(reste);
      if (temps !== "") detail += L(" · " + temps + " left", " · encore " + temps);
      jaugeA(fraction);
      afficher(L("Downloading… ", "Téléchargement… ") + pourcent, detail);
      break;
    }
    case "assemblage":
      jaugeA(fraction);
      afficher(L("Putting files in place… ", "Mise en place des fichiers… ") + pourcent, faitSurTotal);
      break;
    case "verification":
      jaugeA(0);
      afficher(L("Checking files…", "Vérification des fichiers…"), relecture());
      break;
    case "finition":
      jaugeA(1);
      afficher(L("Finishing…", "Finition…"), "");
      break;
    case "deplacement":
      afficher(L("Moving the game…", "Déplacement du jeu…"), "");
      break;
    case "copie":
      jaugeA(fraction);
      afficher(L("Copying the game to the other drive… ", "Copie du jeu vers l'autre disque… ") + pourcent,
        faitSurTotal + L(" · Keep the launcher open.", " · Laisse le lanceur ouvert."));
      break;
    case "verification-copie":
      jaugeA(fraction);
      afficher(L("Checking the copy… ", "Vérification de la copie… ") + pourcent,
        L("The old folder is only deleted once the copy is checked.",
          "L'ancien dossier ne sera effacé qu'une fois la copie vérifiée."));
      break;
    case "effacement":
      jaugeA(1);
      afficher(L("Deleting the old folder…", "Effacement de l'ancien dossier…"), "");
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// Play

async function jouer() {
  try {
    await invoke("lancer", {});
  } catch (erreur) {
    afficher(L("The game doesn't start.", "Le jeu ne démarre pas."),
      texteErreur(erreur) + L(" · Try “Check and repair files” in Tools.", " · Essaie « Vérifier et réparer les fichiers » dans Outils."),
      true);
    return;
  }
  afficher(L("Have a good flight!", "Bon vol !"),
    L("The game is starting. The launcher stays in the taskbar.", "Le jeu démarre. Le lanceur reste dans la barre des tâches."));
}

// ---------------------------------------------------------------------------
// Confirmation dialog and folder picker

function demander(titre, textes, oui) {
  E["boite-titre"].textContent = titre;
  E["boite-texte"].replaceChildren();
  for (const entree of textes) {
    const p = document.createElement("p");
    if (entree !== null && typeof entree === "object" && "chemin" in entree) {
      p.className = "chemin";
      p.textContent = entree.chemin;
    } else {
      p.textContent = entree;
    }
    E["boite-texte"].append(p);
  }
  E["boite-oui"].textContent = oui;
  return new Promise((resoudre) => {
    let repondu = false;
    const repondre = (reponse) => {
      if (repondu) return;
      repondu = true;
      E["boite-oui"].removeEventListener("click", surOui);
      E["boite-non"].removeEventListener("click", surNon);
      E.boite.removeEventListener("close", surFermeture);
      if (E.boite.open) E.boite.close();
      resoudre(reponse);
    };
    const surOui = () => repondre(true);
    const surNon = () => repondre(false);
    const surFermeture = () => repondre(false);
    E["boite-oui"].addEventListener("click", surOui);
    E["boite-non"].addEventListener("click", surNon);
    E.boite.addEventListener("close", surFermeture);
    E.boite.showModal();
    E["boite-non"].focus();
  });
}

async function choisirDossier(titre) {
  try {
    const chemin = await invoke("choisir_dossier", { titre });
    return typeof chemin === "string" && chemin !== "" ? chemin : null;
  } catch (erreur) {
    afficher(L("The folder picker couldn't open.", "La fenêtre de choix du dossier n'a pas pu s'ouvrir."),
      texteErreur(erreur), true);
    return null;
  }
}

async function choisirAutreDossier() {
  if (occupe) return;
  const chemin = await choisirDossier(L(
    "Where should the game be installed? (a “Cloudmere” folder will be created inside)",
    "Où installer le jeu ? (un dossier « Cloudmere » sera créé dedans)"));
  if (chemin !== null) reglerDossier(chemin);
}

async function reglerDossier(parent) {
  if (occupe) return;
  try {
    await invoke("regler_dossier", { parent });
  } catch (erreur) {
    afficher(L("This folder won't do.", "Ce dossier ne convient pas."), texteErreur(erreur), true);
    return;
  }
  verifier(false);
}

// ---------------------------------------------------------------------------
// Move and uninstall

async function deplacer() {
  if (occupe || !etat || !etat.installe) return;
  if (etat.jeu_lance) {
    afficher(L("Close the game before moving it.", "Ferme le jeu avant de le déplacer."), "");
    return;
  }
  const parent = await choisirDossier(L(
    "Where should the game go? (a “Cloudmere” folder will be created inside)",
    "Où déplacer le jeu ? (un dossier « Cloudmere » sera créé dedans)"));
  if (parent === null) return;
  let plan;
  try {
    plan = await invoke("examiner_deplacement", { parent });
  } catch (erreur) {
    afficher(L("The game can't go there.", "Le jeu ne peut pas aller là."), texteErreur(erreur), true);
    return;
  }
  if (!plan || typeof plan !== "object") plan = {};
  const copie = plan.copie === true;
  const oui = await demander(
    L("Move the game?", "Déplacer le jeu ?"),
    [
      L(`The game (${taille(plan.taille)}) will go to:`, `Le jeu (${taille(plan.taille)}) va aller dans :`),
      { chemin: plan.destination },
      copie
        ? L("It's another drive: the game is copied, the copy is checked, then the old folder is deleted. This can take several minutes; keep the launcher open.",
          "C'est un autre disque : le jeu est copié, la copie est vérifiée, puis l'ancien dossier est effacé. Cela peut prendre plusieurs minutes ; laisse le lanceur ouvert.")
        : L("It's the same drive: it will be instant.", "C'est le même disque : ce sera immédiat."),
    ],
    L("Move", "Déplacer"));
  if (!oui || occupe) return;
  commencer();
  jaugeA(copie ? 0 : null);
  afficher(L("Moving the game…", "Déplacement du jeu…"), "");
  let resultat;
  try {
    resultat = await invoke("deplacer", { parent });
  } catch (erreur) {
    terminer();
    await relireEtat();
    afficher(L("The game hasn't been moved.", "Le jeu n'a pas été déplacé."), texteErreur(erreur), true);
    return;
  }
  terminer();
  await relireEtat();
  afficher(L("The game has been moved.", "Le jeu a été déplacé."), String(resultat ?? ""));
}

async function desinstaller() {
  if (occupe || !etat || !etat.marque) return;
  if (etat.jeu_lance) {
    afficher(L("Close the game before uninstalling it.", "Ferme le jeu avant de le désinstaller."), "");
    return;
  }
  const oui = await demander(
    L("Uninstall the game?", "Désinstaller le jeu ?"),
    [
      L("The game folder will be deleted, with everything in it:", "Le dossier du jeu va être effacé, avec tout ce qu'il contient :"),
      { chemin: etat.dossier },
      L(`This frees ${taille(etat.taille_installee)} on your drive. It can't be undone: to play again, everything will have to be downloaded again.`,
        `Cela libère ${taille(etat.taille_installee)} sur ton disque. On ne peut pas revenir en arrière : pour rejouer, il faudra tout télécharger à nouveau.`),
      L("The launcher itself stays installed.", "Le lanceur, lui, reste installé."),
    ],
    L("Uninstall", "Désinstaller"));
  if (!oui || occupe) return;
  commencer();
  afficher(L("Uninstalling…", "Désinstallation…"), "");
  let libere;
  try {
    libere = await invoke("desinstaller", {});
  } catch (erreur) {
    terminer();
    await relireEtat();
    afficher(L("The game couldn't be uninstalled.", "La désinstallation n'a pas pu se faire."), texteErreur(erreur), true);
    return;
  }
  terminer();
  await relireEtat();
  afficher(L("The game is uninstalled.", "Le jeu est désinstallé."),
    L(`${taille(libere)} freed. You can reinstall it whenever you like.`,
      `${taille(libere)} libérés. Tu peux le réinstaller quand tu veux.`));
}

async function ouvrirDossier() {
  try {
    await invoke("ouvrir_dossier", {});
  } catch (erreur) {
    afficher(L("Folder not found.", "Dossier introuvable."), texteErreur(erreur), true);
  }
}

// ---------------------------------------------------------------------------
// Launcher update

async function mettreAJourLanceur() {
  if (occupe) {
    E["bandeau-detail"].textContent = L("Wait for the current task to finish, then try again.",
      "Attends la fin de ce qui est en cours, puis réessaie.");
    return;
  }
  commencer();
  majLanceurEnCours = true;
  E["b-lanceur"].disabled = true;
  E["bandeau-detail"].textContent = L("Downloading the new version…", "Téléchargement de la nouvelle version…");
  try {
    await invoke("lanceur_mettre_a_jour", {});
  } catch (erreur) {
    majLanceurEnCours = false;
    terminer();
    E["bandeau-detail"].textContent = L(
      `The launcher update didn't work: ${texteErreur(erreur)}. You can try again.`,
      `La mise à jour du lanceur n'a pas marché : ${texteErreur(erreur)}. Tu peux réessayer.`);
    E["b-lanceur"].textContent = L("Try again", "Réessayer");
    E["b-lanceur"].disabled = false;
    // Without a known state the main button would stay disabled for good.
    if (etat) montrerEtat(etat);
    else bouton_(L("Try again", "Réessayer"), "verifier");
    return;
  }
  // The host closes the launcher a moment later; the page stays busy.
  E["bandeau-detail"].textContent = L("Installing… The launcher will close and reopen by itself.",
    "Installation… Le lanceur va se fermer puis se rouvrir tout seul.");
}

// ---------------------------------------------------------------------------
// Language

function appliquerLangue() {
  document.documentElement.lang = langue;
  for (const [id, [anglais, francais]] of Object.entries(TEXTES)) {
    document.getElementById(id).textContent = L(anglais, francais);
  }
  E["b-outils"].title = L("Tools", "Outils");
  E.image.setAttribute("aria-label", L(
    "Hot-air balloons at sunrise above the mist of the Rhône valley",
    "Nuvolènes au lever du soleil au-dessus de la brume de la vallée du Rhône"));
  for (const b of boutonsLangue) {
    b.setAttribute("aria-pressed", b.dataset.langue === langue ? "true" : "false");
  }
}

async function choisirLangue(l) {
  if (l === langue || (l !== "en" && l !== "fr")) return;
  langue = l;
  try {
    localStorage.setItem("langue", l);
  } catch {
    // The choice then lasts for this page's life only.
  }
  appliquerLangue();
  if (invoke) {
    try {
      await invoke("regler_langue", { anglais: l === "en" });
    } catch {
      // The host keeps its former language; the page goes on.
    }
  }
  if (!occupe) {
    if (etat) {
      montrerEtat(etat);
    } else if (!invoke) {
      afficher(L("This page only works inside the launcher.", "Cette page ne marche que dans le lanceur."), "", true);
    } else if (E["b-principal"].dataset.action === "verifier") {
      // The first state query failed: keep the host's text, reword the rest.
      afficher(L("The launcher has a problem.", "Le lanceur a un problème."), E.detail.textContent, true);
      bouton_(L("Try again", "Réessayer"), "verifier");
    } else {
      afficher(L("Looking for updates…", "Recherche des mises à jour…"), "");
      bouton_(patiente(), null);
    }
  }
  afficherNouvelles();
  afficherServeur();
  afficherBandeau();
}

// ---------------------------------------------------------------------------
// Start-up

function brancherMenu() {
  E["b-outils"].addEventListener("click", (ev) => {
    ev.stopPropagation();
    const ouvrir = E.menu.hidden;
    E.menu.hidden = !ouvrir;
    E["b-outils"].setAttribute("aria-expanded", ouvrir ? "true" : "false");
  });
  document.addEventListener("click", fermerMenu);
  document.addEventListener("keydown", (ev) => {
    if (ev.key === "Escape") fermerMenu();
  });
}

// The bridge's promise, or a rejected one when the call throws at once.
function envoyer(appel) {
  try {
    return Promise.resolve(appel());
  } catch (e) {
    return Promise.reject(e);
  }
}

function demarrer() {
  appliquerLangue();
  afficherNouvelles();
  for (const b of boutonsLangue) {
    b.addEventListener("click", () => choisirLangue(b.dataset.langue));
  }
  brancherMenu();
  if (!invoke) {
    afficher(L("This page only works inside the launcher.", "Cette page ne marche que dans le lanceur."), "", true);
    return;
  }

  E["b-principal"].addEventListener("click", surBoutonPrincipal);
  E["b-dossier"].addEventListener("click", ouvrirDossier);
  E["b-verifier"].addEventListener("click", () => {
    if (!occupe) installer(true);
  });
  E["b-deplacer"].addEventListener("click", deplacer);
  E["b-desinstaller"].addEventListener("click", desinstaller);
  E["b-choisir"].addEventListener("click", choisirAutreDossier);
  E["b-defaut"].addEventListener("click", () => reglerDossier(null));
  E["b-lanceur"].addEventListener("click", mettreAJourLanceur);

  afficher(L("Looking for updates…", "Recherche des mises à jour…"), "");
  bouton_(patiente(), null);
  // Subscription, language, then the three queries without waiting, all
  // sent now and in this order; the state query waits for the language so
  // that its error text is already in the page's language.
  if (listen) envoyer(() => listen("progression", (ev) => progression(ev && ev.payload))).catch(() => {});
  envoyer(() => invoke("regler_langue", { anglais: langue === "en" }))
    .catch(() => {})
    .then(() => verifier(false))
    .then(() => {
      dernierControle = Date.now();
    });
  nouvelles();
  serveur();
  verifierLanceur();
  setInterval(controleEnLigne, DEUX_MINUTES);
  setInterval(serveur, QUINZE_SECONDES);
  setInterval(verifierLanceur, DIX_MINUTES);
  window.addEventListener("focus", controleSiBesoin);
  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "visible") {
      controleSiBesoin();
      serveur();
    }
  });
}

demarrer();
