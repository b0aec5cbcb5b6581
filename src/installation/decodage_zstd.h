// zstd decoding of one piece, whole buffer to whole buffer, through the
// library's streaming interface (a decompression context with an empty
// dictionary). Concatenated frames decode to the concatenation of their
// contents.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace lanceur {

struct ErreurDecodage {
  // The output grew past the limit: decoding stopped there.
  bool trop_long = false;
  // Otherwise the decoder's text: "incomplete frame" for input that is empty
  // or ends inside a frame, else the library's error name.
  std::string texte;
};

// Decodes `entree`, stopping as soon as the output passes `limite` bytes, so a
// small hostile body can never make the output (and the memory it takes)
// grow without bound.
std::expected<std::string, ErreurDecodage> decoder_zstd(std::string_view entree, std::uint64_t limite);

}  // namespace lanceur
