// Case folding by ASCII alone, for texts whose rule is ASCII (HTTP header
// names, file extensions, hexadecimal digests): every other byte, non-ASCII
// included, stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace lanceur {

char minuscule_ascii(char c);
std::string minuscules_ascii(std::string_view texte);
bool egal_sans_casse_ascii(std::string_view a, std::string_view b);

}  // namespace lanceur
