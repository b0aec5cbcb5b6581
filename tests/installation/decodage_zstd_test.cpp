#include "installation/decodage_zstd.h"

#include <gtest/gtest.h>
#include <zstd.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

// Bytes allocated by the thread that has counting switched on: enough to tell
// whether decoding a bomb allocates in proportion to the limit or to the
// bomb's real size.
namespace {
thread_local bool compter = false;
thread_local std::size_t alloue = 0;
}  // namespace

void* operator new(std::size_t taille) {
  if (compter) alloue += taille;
  if (void* p = std::malloc(taille ? taille : 1)) return p;
  throw std::bad_alloc();
}
// g++ sees free() behind operator delete and takes it for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace lanceur {
namespace {

std::string compresser(std::string_view donnees, int niveau = 3) {
  std::string sortie(ZSTD_compressBound(donnees.size()), '\0');
  const std::size_t n = ZSTD_compress(sortie.data(), sortie.size(), donnees.data(), donnees.size(), niveau);
  EXPECT_FALSE(ZSTD_isError(n));
  sortie.resize(n);
  return sortie;
}

std::string motif(std::size_t taille) {
  std::string s(taille, '\0');
  std::uint32_t x = 12345;
  for (char& c : s) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  return s;
}

TEST(DecoderZstd, UneOuPlusieursTrames) {
  const std::string a = motif(300'000), b = "deuxième trame";
  EXPECT_EQ(decoder_zstd(compresser(a), a.size()), a);
  // Frames concatenated: both contents in sequence, across input chunks.
  EXPECT_EQ(decoder_zstd(compresser(a) + compresser(b), a.size() + b.size()), a + b);
  EXPECT_EQ(decoder_zstd(compresser(""), 0), "");
  EXPECT_EQ(decoder_zstd(compresser("x") + compresser(""), 1), "x");
}

TEST(DecoderZstd, Erreurs) {
  const std::string trame = compresser(motif(5000));
  struct Cas {
    std::string entree;
    std::string texte;
  };
  for (const Cas& c :
       {Cas{"", "incomplete frame"}, Cas{trame.substr(0, trame.size() - 3), "incomplete frame"},
        Cas{trame + trame.substr(0, 6), "incomplete frame"},
        Cas{"ceci n'est pas du zstd", "Unknown frame descriptor"}}) {
    const auto r = decoder_zstd(c.entree, 1'000'000);
    ASSERT_FALSE(r.has_value()) << c.texte;
    EXPECT_FALSE(r.error().trop_long);
    EXPECT_EQ(r.error().texte, c.texte);
  }
}

TEST(DecoderZstd, ArretDesQueLaSortieDepasseLaLimite) {
  const std::string a = motif(10'000);
  EXPECT_TRUE(decoder_zstd(compresser(a), a.size()).has_value());
  const auto r = decoder_zstd(compresser(a), a.size() - 1);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().trop_long);
}

TEST(DecoderZstd, UneBombeNAlloueQueSelonLaLimite) {
  // A thousand frames of 1 MiB of zeros: about 1 GB from some 100 kB.
  const std::string trame = compresser(std::string(1 << 20, '\0'));
  std::string bombe;
  for (int i = 0; i < 1000; ++i) bombe += trame;
  ASSERT_LT(bombe.size(), 200'000u);
  const std::uint64_t limite = 1'000'000;
  alloue = 0;
  compter = true;
  const auto r = decoder_zstd(bombe, limite);
  compter = false;
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().trop_long);
  EXPECT_LT(alloue, 4 * limite + 2 * ZSTD_DStreamOutSize());
}

}  // namespace
}  // namespace lanceur
