// The stand-in program (see temoin.h): a test tool, so it may use the
// system's calls directly.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  std::error_code erreur;
  const std::filesystem::path soi = std::filesystem::read_symlink("/proc/self/exe", erreur);
  if (erreur) return 3;
  const std::string base = soi.string() + "." + std::to_string(getpid());
  {
    std::ofstream journal(base + ".journal.part");
    journal << "dossier " << std::filesystem::current_path(erreur).string() << "\n";
    for (int i = 1; i < argc; ++i) journal << "argument " << argv[i] << "\n";
  }
  std::filesystem::rename(base + ".journal.part", base + ".journal", erreur);
  const auto fin = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < fin) {
    if (std::filesystem::exists(base + ".fin") || std::filesystem::exists(soi.string() + ".fin")) return 0;
    // The test that made this copy is gone with its folder.
    if (!std::filesystem::exists(soi)) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return 0;
}
