// The process-wide language flag and the choice between the two members of a
// bilingual text. The flag is read each time a text is built, never cached.
#pragma once

#include <fmt/format.h>

#include <atomic>
#include <string>
#include <string_view>

namespace lanceur {

// true: English (the value at start), false: French. Written only by the
// language command; relaxed loads and stores, no lock.
extern std::atomic<bool> ANGLAIS;

inline bool anglais() { return ANGLAIS.load(std::memory_order_relaxed); }

// An owned copy of `anglais_` when the flag says English, else of `francais`.
std::string choisir_texte(std::string_view anglais_, std::string_view francais);

// A user text in both languages; the two members are literals or templates
// with the same "{}" placeholders in the same order.
struct Paire {
  std::string_view anglais;
  std::string_view francais;
};

inline std::string choisir(const Paire& p) { return choisir_texte(p.anglais, p.francais); }

// The member of the current language with its placeholders filled.
template <typename... Args>
std::string choisir(const Paire& p, Args&&... args) {
  return fmt::format(fmt::runtime(anglais() ? p.anglais : p.francais), std::forward<Args>(args)...);
}

}  // namespace lanceur
