// Wording of failed file operations. OS errors travel as std::error_code
// (the system's own codes in std::system_category: errno values here, Windows
// error codes on Windows) until a message is built from them.
#pragma once

#include <string>
#include <system_error>

namespace lanceur {

// The error's own text: for a system error, the system's message with trailing
// white space removed, then " (os error N)"; for any other error, its message.
std::string texte_erreur(const std::error_code& erreur);

// A short lower-case phrase without final stop for the common causes (missing
// file, access denied, drive not ready, file in use, drive full), else the
// error's own text. Meant to be inserted into a larger sentence.
std::string decrire_erreur_fichier(const std::error_code& erreur);

}  // namespace lanceur
