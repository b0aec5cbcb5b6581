/*
 * Rebuilds the program's arguments as UTF-8 from the wide command line, because argv comes in the
 * ANSI code page and can lose characters; argv serves only when the parsing fails.
 */
#include "systeme/arguments.h"

#include <windows.h>
#include <shellapi.h>

#include <memory>

#include "main/services/chemin_texte.h"

namespace lanceur {

namespace {

// One LocalFree releases the array and its strings together.
struct LibererLocal {
  void operator()(wchar_t** p) const { ::LocalFree(p); }
};

}  // namespace

std::vector<std::string> arguments_programme(int argc, char** argv) {
  int n = 0;
  const std::unique_ptr<wchar_t*, LibererLocal> larges(::CommandLineToArgvW(::GetCommandLineW(), &n));
  if (!larges) return {argv, argv + argc};
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) arguments.push_back(utf8_depuis_utf16(larges.get()[i]));
  return arguments;
}

}  // namespace lanceur
