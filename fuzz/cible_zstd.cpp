// Piece decoding: the first four bytes give the expected size, the rest is
// the body. The output can never pass that bound.
#include "commun.h"
#include "installation/decodage_zstd.h"

using namespace lanceur;
using lanceur::fuzz::verifier;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  if (taille < 4) return 0;
  std::uint64_t limite = 0;
  for (int i = 0; i < 4; ++i) limite = (limite << 8) | donnees[i];
  limite %= 1u << 20;
  const auto decode = decoder_zstd(fuzz::texte(donnees + 4, taille - 4), limite);
  if (decode)
    verifier(decode->size() <= limite, "decoded output stays within its bound");
  else
    verifier(decode.error().trop_long || !decode.error().texte.empty(), "a failure is named");
  return 0;
}
