#include "support/volume_boucle.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>
#include <utility>

#include "support/montage_lie.h"
#include "support/processus_test.h"

namespace lanceur::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* OPTIONS_MONTAGE = "commit=1,noauto_da_alloc";
// Bounds on the wait for the journal: with commit=1 a change is committed
// within about a second; a count that stays put this long has nothing left.
constexpr auto CALME_JOURNAL = 2500ms;
constexpr auto LIMITE_JOURNAL = 20s;

std::string erreur_systeme(const std::string& quoi) { return quoi + ": " + std::strerror(errno); }

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& autre) noexcept : fd_(std::exchange(autre.fd_, -1)) {}
  Fd& operator=(Fd&&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

bool dans(const fs::path& chemin, const fs::path& dossier) {
  const std::string reel = fs::weakly_canonical(chemin).native();
  return reel.starts_with(fs::weakly_canonical(dossier).native() + "/");
}

// A loop device over `image`, freed by the kernel once its last user (the
// mount) lets go; the descriptor keeps it until the mount holds it.
std::expected<std::pair<std::string, Fd>, std::string> attacher(const fs::path& image) {
  Fd controle(::open("/dev/loop-control", O_RDWR | O_CLOEXEC));
  if (controle.get() < 0) return std::unexpected(erreur_systeme("no loop device control"));
  Fd fichier(::open(image.c_str(), O_RDWR | O_CLOEXEC));
  if (fichier.get() < 0) return std::unexpected(erreur_systeme("image"));
  // Another process may take the free device first: a few tries.
  for (int essai = 0; essai < 16; ++essai) {
    const int numero = ::ioctl(controle.get(), LOOP_CTL_GET_FREE);
    if (numero < 0) return std::unexpected(erreur_systeme("no free loop device"));
    const std::string nom = "loop" + std::to_string(numero);
    const fs::path chemin = "/dev/" + nom;
    if (::access(chemin.c_str(), F_OK) != 0 &&
        ::mknod(chemin.c_str(), S_IFBLK | 0660, makedev(7, static_cast<unsigned>(numero))) != 0 &&
        errno != EEXIST)
      return std::unexpected(erreur_systeme("can't make " + chemin.string()));
    Fd peripherique(::open(chemin.c_str(), O_RDWR | O_CLOEXEC));
    if (peripherique.get() < 0) return std::unexpected(erreur_systeme("can't open " + chemin.string()));
    loop_config config{};
    config.fd = static_cast<unsigned>(fichier.get());
    config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
    if (::ioctl(peripherique.get(), LOOP_CONFIGURE, &config) == 0)
      return std::pair{nom, std::move(peripherique)};
    if (errno != EBUSY) return std::unexpected(erreur_systeme("loop device refused"));
  }
  return std::unexpected("no loop device stayed free");
}

std::expected<void, std::string> monter(const fs::path& image, const fs::path& point, std::string& nom) {
  auto attache = attacher(image);
  if (!attache) return std::unexpected(attache.error());
  const fs::path peripherique = "/dev/" + attache->first;
  if (::mount(peripherique.c_str(), point.c_str(), "ext4", 0, OPTIONS_MONTAGE) != 0)
    return std::unexpected(erreur_systeme("mount failed"));
  nom = attache->first;
  return {};
}

// The count of transactions the journal of `peripherique` has committed.
std::optional<std::uint64_t> transactions(const std::string& peripherique) {
  std::error_code ec;
  for (const auto& entree : fs::directory_iterator("/proc/fs/jbd2", ec)) {
    if (!entree.path().filename().string().starts_with(peripherique + "-")) continue;
    std::ifstream info(entree.path() / "info");
    std::uint64_t n = 0;
    if (info >> n) return n;
  }
  return std::nullopt;
}

}  // namespace

std::expected<VolumeBoucle, std::string> VolumeBoucle::creer(const DossierTemporaire& dossier,
                                                             const fs::path& point, std::uint64_t taille) {
  if (::geteuid() != 0) return std::unexpected("loop devices need root");
  fs::path mkfs = "/usr/sbin/mkfs.ext4";
  if (!fs::exists(mkfs)) mkfs = "/sbin/mkfs.ext4";
  if (!fs::exists(mkfs)) return std::unexpected("no mkfs.ext4");
  std::error_code ec;
  fs::create_directories(point, ec);
  if (ec || !dans(point, dossier.chemin()))
    return std::unexpected("refused: a mount outside the test folder");
  const fs::path image = dossier / (point.filename().string() + ".img");
  {
    std::ofstream(image).close();
    fs::resize_file(image, taille, ec);
    if (ec) return std::unexpected("image: " + ec.message());
  }
  const auto fabrique = lancer_processus(
      mkfs, {"-q", "-F", "-E", "nodiscard,lazy_itable_init=0,lazy_journal_init=0", image.string()});
  if (fabrique.code != 0) return std::unexpected("mkfs.ext4 failed");
  espace_de_montage_propre();
  std::string nom;
  if (auto monte = monter(image, point, nom); !monte) return std::unexpected(monte.error());
  return VolumeBoucle(image, point, nom);
}

VolumeBoucle::VolumeBoucle(VolumeBoucle&& autre) noexcept
    : image_(std::move(autre.image_)),
      point_(std::move(autre.point_)),
      peripherique_(std::move(autre.peripherique_)),
      copies_(autre.copies_) {
  autre.point_.clear();
}

VolumeBoucle::~VolumeBoucle() {
  if (!point_.empty()) ::umount2(point_.c_str(), MNT_DETACH);
}

std::expected<void, std::string> VolumeBoucle::attendre_journal() const {
  auto vu = transactions(peripherique_);
  if (!vu) return std::unexpected("no journal statistics for " + peripherique_);
  // A commit under way may miss the last changes, which the next one takes:
  // two commits, or a count that stays put once the last one is done.
  const std::uint64_t depart = *vu;
  const auto fin = std::chrono::steady_clock::now() + LIMITE_JOURNAL;
  auto change = std::chrono::steady_clock::now();
  for (;;) {
    const auto n = transactions(peripherique_).value_or(*vu);
    const auto maintenant = std::chrono::steady_clock::now();
    if (n != *vu) vu = n, change = maintenant;
    if (n >= depart + 2 || maintenant - change >= CALME_JOURNAL) return {};
    if (maintenant >= fin) return std::unexpected("the journal never settled");
    std::this_thread::sleep_for(20ms);
  }
}

std::expected<void, std::string> VolumeBoucle::copier_image() {
  // The image file holds what the loop device was given; the mounted
  // volume's unwritten pages are not in it, and reading it writes none back.
  const fs::path copie = image_.string() + ".coupure" + std::to_string(++copies_);
  std::error_code ec;
  fs::copy_file(image_, copie, fs::copy_options::overwrite_existing, ec);
  if (ec) return std::unexpected("copy of the image: " + ec.message());
  image_ = copie;
  return {};
}

std::expected<void, std::string> VolumeBoucle::remonter() {
  // The old volume goes lazily: whatever it writes from now on lands in the
  // old image, which is no longer looked at.
  if (::umount2(point_.c_str(), MNT_DETACH) != 0) return std::unexpected(erreur_systeme("umount"));
  return monter(image_, point_, peripherique_);
}

std::expected<void, std::string> VolumeBoucle::couper() { return couper({this}); }

std::expected<void, std::string> VolumeBoucle::couper(std::initializer_list<VolumeBoucle*> volumes) {
  for (VolumeBoucle* v : volumes)
    if (auto r = v->attendre_journal(); !r) return r;
  for (VolumeBoucle* v : volumes)
    if (auto r = v->copier_image(); !r) return r;
  for (VolumeBoucle* v : volumes)
    if (auto r = v->remonter(); !r) return r;
  return {};
}

}  // namespace lanceur::test
