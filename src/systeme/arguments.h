// The program's command-line arguments as UTF-8 texts, the program path
// first.
#pragma once

#include <string>
#include <vector>

namespace lanceur {

// `argc` and `argv` as main() received them. Here they are the arguments
// themselves; on Windows main()'s are in the ANSI code page, so the UTF-16
// command line is split again by the system's rules (CommandLineToArgvW),
// ill-formed sequences becoming U+FFFD.
std::vector<std::string> arguments_programme(int argc, char** argv);

}  // namespace lanceur
