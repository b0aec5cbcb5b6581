#include "main/services/erreurs.h"

#include <cerrno>
#include <cstring>

#include "main/services/langue.h"

namespace lanceur {

namespace {

// std::filesystem reports errno values in the generic category, the system
// calls of this program in the system category: both carry an OS error code.
bool porte_code_systeme(const std::error_code& erreur) {
  return erreur.category() == std::system_category() || erreur.category() == std::generic_category();
}

std::string message_systeme(int code) {
  char tampon[256];
  // The GNU strerror_r may return a static text instead of filling the buffer.
  const char* texte = strerror_r(code, tampon, sizeof tampon);
  std::string message = texte != nullptr ? texte : "";
  while (!message.empty() && std::strchr(" \t\n\r\f\v", message.back()) != nullptr) message.pop_back();
  return message;
}

}  // namespace

std::string texte_erreur(const std::error_code& erreur) {
  if (!porte_code_systeme(erreur)) return erreur.message();
  return message_systeme(erreur.value()) + " (os error " + std::to_string(erreur.value()) + ")";
}

std::string decrire_erreur_fichier(const std::error_code& erreur) {
  if (porte_code_systeme(erreur)) {
    switch (erreur.value()) {
      case ENOENT:
      case ENOTDIR: return choisir_texte("file or folder not found", "fichier ou dossier introuvable");
      case EACCES:
      case EPERM:
      case EROFS: return choisir_texte("access denied", "accès refusé");
      case ENXIO:
      case ENODEV:
      case ENOMEDIUM: return choisir_texte("the drive isn't ready", "le disque n'est pas prêt");
      case EBUSY:
      case ETXTBSY:
        return choisir_texte("the file is used by another program",
                             "le fichier est utilisé par un autre programme");
      case ENOSPC:
      case EDQUOT: return choisir_texte("the drive is full", "le disque est plein");
      default: break;
    }
  }
  return texte_erreur(erreur);
}

}  // namespace lanceur
