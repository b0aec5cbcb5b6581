// volume_fermeture_refusee POINT: a tiny FUSE file system mounted at POINT
// (as root, straight on /dev/fuse) whose files take every write and then
// fail at close() with EIO, as a network volume reports a late write error.
// A test tool, so it may use the system's calls directly. Prints "PRET" once
// mounted and serves until POINT is unmounted; prints "INDISPONIBLE <why>" and
// exits with 77 when FUSE can't be used here.
#include <fcntl.h>
#include <linux/fuse.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t RACINE = FUSE_ROOT_ID;

// A request's argument, copied out of the read buffer.
template <class T>
T argument(const char* corps) {
  // Copied, not cast, since the body has no alignment promised for T; it must hold at least
  // sizeof(T) bytes.
  T valeur;
  std::memcpy(&valeur, corps, sizeof valeur);
  return valeur;
}

// One flat root folder whose files have a name and a size but no stored content. FUSE_CREATE fills
// both maps together and nothing is removed from them, so a node found by name has a size too.
struct Volume {
  int fuse = -1;
  std::map<std::string, std::uint64_t> noeuds;  // name -> node
  std::map<std::uint64_t, std::uint64_t> tailles;
  std::uint64_t prochain = RACINE + 1;

  // Sends header and data in a single write, as /dev/fuse takes one whole reply at a time.
  // `unique` ties it to its request, and the error goes out negated: ENOENT is sent as -ENOENT,
  // with no data.
  void repondre(std::uint64_t unique, int erreur, const void* donnees = nullptr, std::size_t taille = 0) {
    std::vector<char> paquet(sizeof(fuse_out_header) + taille);
    fuse_out_header entete{};
    entete.len = static_cast<std::uint32_t>(paquet.size());
    entete.error = -erreur;
    entete.unique = unique;
    std::memcpy(paquet.data(), &entete, sizeof entete);
    if (taille > 0) std::memcpy(paquet.data() + sizeof entete, donnees, taille);
    // ENOENT means the request was interrupted and no longer awaits an answer.
    if (::write(fuse, paquet.data(), paquet.size()) < 0 && errno != ENOENT) std::perror("write /dev/fuse");
  }

  fuse_attr attributs(std::uint64_t noeud) const {
    fuse_attr a{};
    a.ino = noeud;
    a.nlink = 1;
    a.blksize = 4096;
    if (noeud == RACINE) {
      a.mode = S_IFDIR | 0755;
      a.nlink = 2;
    } else {
      a.mode = S_IFREG | 0644;
      // at() throws on an unknown node, so callers look the node up first.
      a.size = tailles.at(noeud);
    }
    return a;
  }

  // The validity times stay zero, so the kernel doesn't cache the entry or its attributes and asks
  // again for a size that writes have changed.
  fuse_entry_out entree(std::uint64_t noeud) const {
    fuse_entry_out e{};
    e.nodeid = noeud;
    e.attr = attributs(noeud);
    return e;
  }

  void servir(const fuse_in_header& entete, const char* corps) {
    const std::uint64_t u = entete.unique;
    switch (entete.opcode) {
      case FUSE_INIT: {
        const auto demande = argument<fuse_init_in>(corps);
        fuse_init_out r{};
        r.major = FUSE_KERNEL_VERSION;
        r.minor = FUSE_KERNEL_MINOR_VERSION;
        r.max_readahead = demande.max_readahead;
        // Tied to the read buffer in main, which must have room for a write this large plus its
        // headers.
        r.max_write = 65536;
        r.time_gran = 1;
        return repondre(u, 0, &r, sizeof r);
      }
      case FUSE_LOOKUP: {
        const auto trouve = noeuds.find(corps);
        if (entete.nodeid != RACINE || trouve == noeuds.end()) return repondre(u, ENOENT);
        const fuse_entry_out e = entree(trouve->second);
        return repondre(u, 0, &e, sizeof e);
      }
      case FUSE_GETATTR:
      case FUSE_SETATTR: {
        if (entete.nodeid != RACINE && !tailles.contains(entete.nodeid)) return repondre(u, ENOENT);
        if (entete.opcode == FUSE_SETATTR) {
          const auto demande = argument<fuse_setattr_in>(corps);
          // Only the size is applied, as when a file is truncated; other changes are accepted and
          // ignored.
          if ((demande.valid & FATTR_SIZE) && entete.nodeid != RACINE) tailles[entete.nodeid] = demande.size;
        }
        fuse_attr_out r{};
        r.attr = attributs(entete.nodeid);
        return repondre(u, 0, &r, sizeof r);
      }
      case FUSE_CREATE: {
        if (entete.nodeid != RACINE) return repondre(u, EACCES);
        const std::string nom = corps + sizeof(fuse_create_in);
        // An existing name keeps its node and size, and the counter moves only for a new one: the
        // first file gets node 2, the next 3.
        auto [it, nouveau] = noeuds.emplace(nom, prochain);
        if (nouveau) tailles[prochain++] = 0;
        // The kernel expects the entry and the open result back to back in one reply.
        struct {
          fuse_entry_out e;
          fuse_open_out o;
        } r{};
        r.e = entree(it->second);
        return repondre(u, 0, &r, sizeof r);
      }
      case FUSE_OPEN: {
        fuse_open_out r{};
        return repondre(u, 0, &r, sizeof r);
      }
      case FUSE_WRITE: {
        const auto demande = argument<fuse_write_in>(corps);
        std::uint64_t& taille = tailles[entete.nodeid];
        // The size is the furthest end written: 4096 bytes at offset 8192 turn 0 into 12288. The
        // bytes themselves are dropped, though the reply reports them all written.
        if (demande.offset + demande.size > taille) taille = demande.offset + demande.size;
        fuse_write_out r{};
        r.size = demande.size;
        return repondre(u, 0, &r, sizeof r);
      }
      // The kernel sends this at each close() and returns its error to the caller; an error on
      // FUSE_RELEASE would reach nobody.
      case FUSE_FLUSH: return repondre(u, EIO);  // the point of this volume
      case FUSE_RELEASE:
      case FUSE_RELEASEDIR: return repondre(u, 0);
      case FUSE_FORGET:
      case FUSE_BATCH_FORGET:
      case FUSE_INTERRUPT: return;  // no answer expected
      default: return repondre(u, ENOSYS);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: volume_fermeture_refusee POINT\n");
    return 2;
  }
  Volume volume;
  volume.fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
  if (volume.fuse < 0) {
    std::printf("INDISPONIBLE /dev/fuse: %s\n", std::strerror(errno));
    return 77;
  }
  // rootmode is octal and must agree with the folder type attributs gives the root. Without
  // allow_other, access is kept to the user named here.
  const std::string options = "fd=" + std::to_string(volume.fuse) +
                              ",rootmode=40000,user_id=" + std::to_string(::getuid()) +
                              ",group_id=" + std::to_string(::getgid());
  if (::mount("volume-essai", argv[1], "fuse", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    std::printf("INDISPONIBLE mount: %s\n", std::strerror(errno));
    return 77;
  }
  std::printf("PRET\n");
  // Needed when stdout is a pipe: the loop below would otherwise hold the line in the buffer while
  // the reader waits for it.
  std::fflush(stdout);
  // Each read returns one whole request, and the kernel refuses a buffer too small for the largest
  // write.
  std::vector<char> tampon(FUSE_MIN_READ_BUFFER + 65536);
  for (;;) {
    const ssize_t lu = ::read(volume.fuse, tampon.data(), tampon.size());
    if (lu < 0) {
      // ENOENT here means a request was interrupted before it could be read, so the next one is
      // awaited.
      if (errno == EINTR || errno == ENOENT) continue;
      return errno == ENODEV ? 0 : 1;  // ENODEV: unmounted
    }
    if (static_cast<std::size_t>(lu) < sizeof(fuse_in_header)) return 1;
    fuse_in_header entete;
    std::memcpy(&entete, tampon.data(), sizeof entete);
    volume.servir(entete, tampon.data() + sizeof entete);
  }
}
