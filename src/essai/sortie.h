// Standard output of the test command line. Each line is written whole and
// flushed under one lock, so lines of one run never interleave whichever
// thread prints them. Write errors (a closed pipe, a full disk) are ignored:
// the exit code still tells the outcome.
#pragma once

#include <string_view>

namespace lanceur {

void imprimer_ligne(std::string_view ligne);

}  // namespace lanceur
