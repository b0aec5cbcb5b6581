#include "installation/decodage_zstd.h"

#include <zstd.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace lanceur {

namespace {

struct LibererContexte {
  void operator()(ZSTD_DCtx* contexte) const { ZSTD_freeDCtx(contexte); }
};

std::unexpected<ErreurDecodage> illisible(std::string texte) {
  return std::unexpected(ErreurDecodage{false, std::move(texte)});
}

// A piece is a few MiB: a first room beyond this waits for the bytes to come.
constexpr std::uint64_t PREMIERE_PLACE_MAX = 64ull << 20;

// A single frame that announces its size, decoded in one call straight into
// a result of that size, with none of the streaming window's allocations and
// copies: the publisher's pieces are such frames. Nothing when the call
// fails; the streaming way then gives the failure its text.
std::optional<std::string> decoder_d_un_coup(std::string_view entree, std::uint64_t annonce) {
  if (ZSTD_findFrameCompressedSize(entree.data(), entree.size()) != entree.size()) return std::nullopt;
  std::unique_ptr<ZSTD_DCtx, LibererContexte> contexte(ZSTD_createDCtx());
  if (!contexte) return std::nullopt;
  std::string resultat(annonce, '\0');
  const std::size_t n =
      ZSTD_decompressDCtx(contexte.get(), resultat.data(), resultat.size(), entree.data(), entree.size());
  if (ZSTD_isError(n) || n != annonce) return std::nullopt;
  return resultat;
}

}  // namespace

std::expected<std::string, ErreurDecodage> decoder_zstd(std::string_view entree, std::uint64_t limite) {
  if (entree.empty()) return illisible("incomplete frame");
  const unsigned long long annonce = ZSTD_getFrameContentSize(entree.data(), entree.size());
  const bool annoncee = annonce != ZSTD_CONTENTSIZE_UNKNOWN && annonce != ZSTD_CONTENTSIZE_ERROR;
  if (annoncee && annonce <= limite && annonce <= PREMIERE_PLACE_MAX)
    if (auto resultat = decoder_d_un_coup(entree, annonce)) return std::move(*resultat);

  std::unique_ptr<ZSTD_DCtx, LibererContexte> contexte(ZSTD_createDCtx());
  if (!contexte) return illisible("zstd context unavailable");
  std::size_t code = ZSTD_initDStream(contexte.get());
  if (ZSTD_isError(code)) return illisible(ZSTD_getErrorName(code));
  code = ZSTD_DCtx_loadDictionary(contexte.get(), nullptr, 0);
  if (ZSTD_isError(code)) return illisible(ZSTD_getErrorName(code));

  // The decoder writes straight into the result, with room for one byte past
  // the limit so that passing it shows. The first room is the size the frame
  // announces, when it does, never more than the limit nor a hostile header's
  // whim; it grows by doubling.
  const std::uint64_t plafond = limite == UINT64_MAX ? limite : limite + 1;
  std::string resultat;
  resultat.resize(std::min<std::uint64_t>(
      {plafond, PREMIERE_PLACE_MAX, std::max<std::uint64_t>(annoncee ? annonce : 0, ZSTD_DStreamOutSize())}));
  std::uint64_t produit = 0;

  const std::size_t taille_morceau = ZSTD_DStreamInSize();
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
      if (produit == resultat.size()) {
        resultat.resize(std::min<std::uint64_t>(
            plafond, std::max<std::uint64_t>(2 * produit, produit + ZSTD_DStreamOutSize())));
      }
      ZSTD_outBuffer out{resultat.data() + produit, resultat.size() - produit, 0};
      reste_a_decoder = ZSTD_decompressStream(contexte.get(), &out, &in);
      if (ZSTD_isError(reste_a_decoder)) return illisible(ZSTD_getErrorName(reste_a_decoder));
      produit += out.pos;
      if (produit > limite) return std::unexpected(ErreurDecodage{true, {}});
      // A full output buffer may leave decoded bytes inside the context.
      sortie_pleine = out.pos == out.size && reste_a_decoder != 0;
    }
    position += longueur;
  }
  if (reste_a_decoder != 0) return illisible("incomplete frame");
  resultat.resize(produit);
  return resultat;
}

}  // namespace lanceur
