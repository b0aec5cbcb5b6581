// Byte counts and numbers as the player reads them, in the current language.
#pragma once

#include <cstdint>
#include <string>

namespace lanceur {

// "{number} {unit}" with decimal powers: bytes, kB, MB, GB, TB (French:
// octets, ko, Mo, Go, To, with a decimal comma).
std::string formater_taille(std::uint64_t octets);

// Fixed-point text with exactly `decimales` digits, rounded as printf does in
// the C locale whatever the process locale;
// "," as decimal mark when `anglais_` is false.
std::string formater_nombre(bool anglais_, double valeur, unsigned decimales);

}  // namespace lanceur
