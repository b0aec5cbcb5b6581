// The stand-in program (see temoin.h): a test tool, so it may use the
// system's calls directly.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
  std::error_code erreur;
  // The descriptors above the standard three that this run inherited, read
  // before it opens anything of its own; the listing's own one is left out.
  std::vector<std::string> descripteurs;
  const std::filesystem::path liste = "/proc/" + std::to_string(getpid()) + "/fd";
  for (const auto& entree : std::filesystem::directory_iterator(liste, erreur)) {
    const std::string numero = entree.path().filename().string();
    if (numero == "0" || numero == "1" || numero == "2") continue;
    std::error_code illisible;
    const std::filesystem::path cible = std::filesystem::read_symlink(entree.path(), illisible);
    if (cible != liste) descripteurs.push_back(numero + " " + cible.string());
  }
  const std::filesystem::path soi = std::filesystem::read_symlink("/proc/self/exe", erreur);
  if (erreur) return 3;
  const std::string base = soi.string() + "." + std::to_string(getpid());
  {
    std::ofstream journal(base + ".journal.part");
    journal << "dossier " << std::filesystem::current_path(erreur).string() << "\n";
    for (int i = 1; i < argc; ++i) journal << "argument " << argv[i] << "\n";
    for (const std::string& d : descripteurs) journal << "descripteur " << d << "\n";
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
