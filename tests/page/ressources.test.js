// The page's files themselves, without a browser: the document carries no
// inline script or style (the security policy would refuse them), the logo
// drawn in the document is the icon's artwork, and the picture is a full-size
// JPEG.
"use strict";

const { test } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");

const PAGE = path.resolve(__dirname, "../../page");
const lire = (nom) => fs.readFileSync(path.join(PAGE, nom), "utf8");

test("the document holds no inline script, style or event handler", () => {
  const html = lire("index.html");
  assert.doesNotMatch(html, /<style/i);
  assert.doesNotMatch(html, /\sstyle\s*=/i);
  assert.doesNotMatch(html, /\son[a-z]+\s*=/i);
  assert.doesNotMatch(html, /javascript:/i);
  const scripts = [...html.matchAll(/<script\b[^>]*>([\s\S]*?)<\/script>/gi)];
  assert.equal(scripts.length, 1);
  assert.match(scripts[0][0], /^<script src="lanceur\.js"><\/script>$/);
  assert.match(html, /<script src="lanceur\.js"><\/script>\s*<\/body>/, "the script is the body's last element");
  for (const bouton of html.matchAll(/<button\b[^>]*>/g)) assert.match(bouton[0], /type="button"/);
});

test("the inline logo and the icon's drawing are the same shapes", () => {
  const formes = (svg) => svg
    .replace(/<!--[\s\S]*?-->/g, "")
    .replace(/^[\s\S]*?<svg\b[^>]*>/, "")
    .replace(/<\/svg>[\s\S]*$/, "")
    .replace(/\s+/g, " ")
    .trim();
  const html = lire("index.html");
  const enLigne = html.match(/<svg class="logo"[\s\S]*?<\/svg>/)[0];
  assert.match(enLigne, /viewBox="0 0 64 64"/);
  assert.match(enLigne, /aria-hidden="true"/);
  const icone = lire("images/logo.svg");
  assert.match(icone, /viewBox="0 0 64 64"/);
  assert.equal(formes(enLigne), formes(icone));
});

test("the background picture is a 1920 by 1080 JPEG", () => {
  const octets = fs.readFileSync(path.join(PAGE, "images/fond.jpg"));
  assert.equal(octets.readUInt16BE(0), 0xffd8, "JPEG start marker");
  let i = 2;
  let taille = null;
  while (i + 9 < octets.length && taille === null) {
    assert.equal(octets[i], 0xff, `marker at ${i}`);
    const marque = octets[i + 1];
    const longueur = octets.readUInt16BE(i + 2);
    if (marque >= 0xc0 && marque <= 0xc2) {
      taille = [octets.readUInt16BE(i + 7), octets.readUInt16BE(i + 5)];
    }
    i += 2 + longueur;
  }
  assert.deepEqual(taille, [1920, 1080]);
});
