#include "installation/decodage_zstd.h"

#include <zstd.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace lanceur {

namespace {

struct LibererContexte {
  void operator()(ZSTD_DCtx* contexte) const { ZSTD_freeDCtx(contexte); }
};

std::unexpected<ErreurDecodage> illisible(std::string texte) {
  return std::unexpected(ErreurDecodage{false, std::move(texte)});
}

}  // namespace

std::expected<std::string, ErreurDecodage> decoder_zstd(std::string_view entree, std::uint64_t limite) {
  if (entree.empty()) return illisible("incomplete frame");
  std::unique_ptr<ZSTD_DCtx, LibererContexte> contexte(ZSTD_createDCtx());
  if (!contexte) return illisible("zstd context unavailable");
  std::size_t code = ZSTD_initDStream(contexte.get());
  if (ZSTD_isError(code)) return illisible(ZSTD_getErrorName(code));
  code = ZSTD_DCtx_loadDictionary(contexte.get(), nullptr, 0);
  if (ZSTD_isError(code)) return illisible(ZSTD_getErrorName(code));

  const std::size_t taille_morceau = ZSTD_DStreamInSize();
  std::vector<char> sortie(ZSTD_DStreamOutSize());
  std::string resultat;
  std::size_t reste_a_decoder = 1;  // the last answer: 0 once a frame has ended
  std::size_t position = 0;
  while (position < entree.size()) {
    const std::size_t longueur = std::min(taille_morceau, entree.size() - position);
    ZSTD_inBuffer in{entree.data() + position, longueur, 0};
    bool sortie_pleine = false;
    while (in.pos < in.size || sortie_pleine) {
      if (reste_a_decoder == 0) {
        // A frame ended and input remains: the next frame starts afresh.
        ZSTD_DCtx_reset(contexte.get(), ZSTD_reset_session_only);
      }
      ZSTD_outBuffer out{sortie.data(), sortie.size(), 0};
      reste_a_decoder = ZSTD_decompressStream(contexte.get(), &out, &in);
      if (ZSTD_isError(reste_a_decoder)) return illisible(ZSTD_getErrorName(reste_a_decoder));
      if (out.pos > limite - std::min<std::uint64_t>(limite, resultat.size()))
        return std::unexpected(ErreurDecodage{true, {}});
      resultat.append(sortie.data(), out.pos);
      // A full output buffer may leave decoded bytes inside the context.
      sortie_pleine = out.pos == out.size && reste_a_decoder != 0;
    }
    position += longueur;
  }
  if (reste_a_decoder != 0) return illisible("incomplete frame");
  return resultat;
}

}  // namespace lanceur
