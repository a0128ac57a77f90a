/*
 * Finds page assets in the embedded table by exact key, unpacks their Brotli data and picks a
 * content type from the key's ending.
 */
#include "config/embedded_assets.h"

#include <brotli/decode.h>

namespace tandemix::config {

const EmbeddedAsset* find_embedded_asset(std::string_view key) {
  for (std::size_t i = 0; i < kEmbeddedAssetCount; ++i)
    if (key == kEmbeddedAssets[i].key) return &kEmbeddedAssets[i];
  return nullptr;
}

std::optional<std::string> decompress_asset(const EmbeddedAsset& asset) {
  std::string out(asset.original_size, '\0');
  // Goes in as the room available in out and comes back as the number of bytes written.
  std::size_t size = out.size();
  auto result = BrotliDecoderDecompress(asset.compressed_size, asset.compressed, &size,
                                        reinterpret_cast<uint8_t*>(out.data()));
  // A stream that decodes to fewer bytes than recorded is refused too, so the caller gets the
  // whole asset or nothing.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || size != asset.original_size) return std::nullopt;
  return out;
}

std::string content_type_for(std::string_view key) {
  auto ends_with = [&](std::string_view suffix) {
    // The length test comes first: for a shorter key the unsigned subtraction would wrap and
    // substr would throw.
    return key.size() >= suffix.size() && key.substr(key.size() - suffix.size()) == suffix;
  };
  if (ends_with(".html")) return "text/html; charset=utf-8";
  if (ends_with(".js")) return "text/javascript; charset=utf-8";
  if (ends_with(".css")) return "text/css; charset=utf-8";
  return "application/octet-stream";
}

}  // namespace tandemix::config
