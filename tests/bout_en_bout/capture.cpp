/*
 * Captures a window through ImageMagick's import, parses the resulting PPM into an RGB array and
 * searches that array for pixels that satisfy a colour predicate. capturer_fenetre runs the tool
 * first and hands its file to lire_ppm; the Image that comes back is what chercher_couleur scans.
 * garder_capture is a separate path that writes a PNG and never reads it back. A failure gives an
 * empty optional or false.
 */
#include "capture.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include "../fenetre/ecran_virtuel.h"

namespace lanceur::test {

namespace {

// Reads one header number of a binary PPM, skipping white space and comments.
std::optional<int> lire_nombre(const std::string& octets, std::size_t& i) {
  while (i < octets.size()) {
    if (octets[i] == '#') {
      while (i < octets.size() && octets[i] != '\n') ++i;
    } else if (std::isspace(static_cast<unsigned char>(octets[i]))) {
      ++i;
    } else {
      break;
    }
  }
  int valeur = 0;
  const std::size_t debut = i;
  while (i < octets.size() && std::isdigit(static_cast<unsigned char>(octets[i])))
    valeur = valeur * 10 + (octets[i++] - '0');
  // No digit at all is a failure, which keeps a missing field apart from a real 0.
  if (i == debut) return std::nullopt;
  return valeur;
}

std::optional<Image> lire_ppm(const std::filesystem::path& fichier) {
  std::ifstream flux(fichier, std::ios::binary);
  const std::string octets{std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>()};
  if (!octets.starts_with("P6")) return std::nullopt;
  std::size_t i = 2;
  const auto largeur = lire_nombre(octets, i);
  const auto hauteur = lire_nombre(octets, i);
  const auto maximum = lire_nombre(octets, i);
  // An empty `maximum` also differs from 255, so this one comparison covers both a missing and an
  // unsupported value.
  if (!largeur || !hauteur || maximum != 255 || i >= octets.size()) return std::nullopt;
  ++i;  // the single white space before the pixels
  // Both factors are widened before the product; 640 by 480 gives 921600 bytes.
  const std::size_t taille = static_cast<std::size_t>(*largeur) * static_cast<std::size_t>(*hauteur) * 3;
  // Too few bytes is a failure; bytes after the last pixel are ignored.
  if (octets.size() - i < taille) return std::nullopt;
  Image image{*largeur, *hauteur, {}};
  image.rgb.assign(octets.begin() + static_cast<std::ptrdiff_t>(i),
                   octets.begin() + static_cast<std::ptrdiff_t>(i + taille));
  return image;
}

}  // namespace

Pixel Image::pixel(int x, int y) const {
  // Rows follow each other: with a width of 10, pixel (2, 1) starts at byte 36. Nothing is checked
  // here, so the caller must stay inside the image.
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(largeur) + x) * 3;
  return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

std::optional<Image> capturer_fenetre(const std::string& id, const std::filesystem::path& fichier) {
  std::error_code ignore;
  // Removed first, so that an older capture can't be read as the new one.
  std::filesystem::remove(fichier, ignore);
  const auto r =
      EcranVirtuel::outil(CHEMIN_IMPORT, {"-window", id, "-depth", "8", "ppm:" + fichier.string()});
  if (r.code != 0) return std::nullopt;
  return lire_ppm(fichier);
}

bool garder_capture(const std::string& id, const std::filesystem::path& png) {
  std::error_code ignore;
  std::filesystem::create_directories(png.parent_path(), ignore);
  return EcranVirtuel::outil(CHEMIN_IMPORT, {"-window", id, "png:" + png.string()}).code == 0;
}

Tache chercher_couleur(const Image& image, const Zone& cadre, const std::function<bool(Pixel)>& couleur) {
  Tache tache;
  // The box starts inside out so that the first match sets all four sides. In a 100 by 50 image it
  // is {100, 50, 0, 0}, and a lone match at (7, 3) makes it {7, 3, 8, 4}.
  tache.boite = {image.largeur, image.hauteur, 0, 0};
  // Clamping to the image keeps every call to pixel() in range; a zone wholly outside gives empty
  // loops.
  const int x0 = std::max(cadre.x0, 0), y0 = std::max(cadre.y0, 0);
  const int x1 = std::min(cadre.x1, image.largeur), y1 = std::min(cadre.y1, image.hauteur);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      if (!couleur(image.pixel(x, y))) continue;
      ++tache.pixels;
      tache.boite.x0 = std::min(tache.boite.x0, x);
      tache.boite.y0 = std::min(tache.boite.y0, y);
      tache.boite.x1 = std::max(tache.boite.x1, x + 1);
      tache.boite.y1 = std::max(tache.boite.y1, y + 1);
    }
  // Without a match the inside-out box would have a negative size.
  if (tache.pixels == 0) tache.boite = {};
  return tache;
}

}  // namespace lanceur::test
