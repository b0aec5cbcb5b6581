#include "systeme/identite.h"

#include <windows.h>

#include "systeme/win32/commun.h"

namespace lanceur {

std::optional<IdentiteFichier> identite_fichier(const std::filesystem::path& chemin) {
  // No access asked, links followed; folders need the backup flag to open.
  win32::Poignee fichier(::CreateFileW(win32::forme_systeme(chemin).c_str(), 0,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!fichier.valide()) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION infos{};
  if (!::GetFileInformationByHandle(fichier.get(), &infos)) return std::nullopt;
  return IdentiteFichier{infos.dwVolumeSerialNumber,
                         (static_cast<std::uint64_t>(infos.nFileIndexHigh) << 32) | infos.nFileIndexLow};
}

}  // namespace lanceur
