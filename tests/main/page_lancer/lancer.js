// Starts the game as the Play button would, again and again until the game
// is there to start, so the test sees the window before it is minimised.
"use strict";
async function essayer() {
  try {
    await globalThis.__LANCEUR__.invoke("lancer");
  } catch (e) {
    setTimeout(essayer, 100);
  }
}
essayer();
