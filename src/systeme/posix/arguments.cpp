#include "systeme/arguments.h"

namespace lanceur {

std::vector<std::string> arguments_programme(int argc, char** argv) { return {argv, argv + argc}; }

}  // namespace lanceur
