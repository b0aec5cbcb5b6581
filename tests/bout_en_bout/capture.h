// Screenshots of a window on the virtual display, read back as pixels so the
// end-to-end test can find the page's controls and their state by colour,
// without anything added to the page.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lanceur::test {

struct Pixel {
  int r = 0, g = 0, b = 0;
};

struct Image {
  int largeur = 0;
  int hauteur = 0;
  std::vector<std::uint8_t> rgb;  // rows top to bottom, 3 bytes a pixel
  Pixel pixel(int x, int y) const;
};

// A rectangle in window coordinates, ends excluded.
struct Zone {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int largeur() const { return x1 - x0; }
  int hauteur() const { return y1 - y0; }
  int centre_x() const { return (x0 + x1) / 2; }
  int centre_y() const { return (y0 + y1) / 2; }
};

// The window's content now, through ImageMagick's import; none when the
// capture fails. `fichier` receives the PPM.
std::optional<Image> capturer_fenetre(const std::string& id, const std::filesystem::path& fichier);
// The window's content saved as a PNG (a test artefact); whether it worked.
bool garder_capture(const std::string& id, const std::filesystem::path& png);

// The pixels of `cadre` that satisfy `couleur`: their count and bounding box.
struct Tache {
  int pixels = 0;
  Zone boite;
};
Tache chercher_couleur(const Image& image, const Zone& cadre, const std::function<bool(Pixel)>& couleur);

}  // namespace lanceur::test
