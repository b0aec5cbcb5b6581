#include "systeme/erreur_systeme.h"

#include <cerrno>
#include <cstring>

namespace lanceur {

bool porte_code_systeme(const std::error_code& erreur) {
  // std::filesystem reports errno values in the generic category, the system
  // calls of this program in the system category: both are errno here.
  return erreur.category() == std::system_category() || erreur.category() == std::generic_category();
}

CauseFichier cause_fichier(const std::error_code& erreur) {
  if (!porte_code_systeme(erreur)) return CauseFichier::Autre;
  switch (erreur.value()) {
    case ENOENT:
    case ENOTDIR: return CauseFichier::Introuvable;
    case EACCES:
    case EPERM:
    case EROFS: return CauseFichier::AccesRefuse;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM: return CauseFichier::DisqueNonPret;
    case EBUSY:
    case ETXTBSY: return CauseFichier::FichierOccupe;
    case ENOSPC:
    case EDQUOT: return CauseFichier::DisquePlein;
    default: return CauseFichier::Autre;
  }
}

std::string message_systeme(const std::error_code& erreur) {
  char tampon[256];
  // The GNU strerror_r may return a static text instead of filling the buffer.
  const char* texte = strerror_r(erreur.value(), tampon, sizeof tampon);
  std::string message = texte != nullptr ? texte : "";
  while (!message.empty() && std::strchr(" \t\n\r\f\v", message.back()) != nullptr) message.pop_back();
  return message;
}

}  // namespace lanceur
