// What the system says about an error code, for the wording of the shared
// services: its own message, and which of the common causes of a failed file
// operation the code stands for. Codes of std::system_category() are the
// system's own (errno here, GetLastError() values on Windows); codes of
// std::generic_category() are errno values on every system.
#pragma once

#include <string>
#include <system_error>

namespace lanceur {

enum class CauseFichier { Autre, Introuvable, AccesRefuse, DisqueNonPret, FichierOccupe, DisquePlein };

// The cause a code stands for; Autre for any other code and for errors of
// other categories.
CauseFichier cause_fichier(const std::error_code& erreur);

// Whether the error carries a code of the system (either category above).
bool porte_code_systeme(const std::error_code& erreur);

// The system's message for the error's code, as UTF-8, with trailing white
// space removed. Only for errors that carry a code of the system.
std::string message_systeme(const std::error_code& erreur);

}  // namespace lanceur
