/*
 * Wraps the embedded asset table in an AssetSet and computes the script hashes that go with it.
 * The set points at the table instead of copying it, and lookup is a linear scan for an exact key.
 */
#include "config/asset_set.h"

#include <sodium.h>

#include "platform/base64.h"

namespace tandemix::config {

const EmbeddedAsset* AssetSet::find(std::string_view key) const {
  for (std::size_t i = 0; i < count; ++i)
    if (key == table[i].key) return &table[i];
  return nullptr;
}

AssetSet embedded_asset_set(std::string_view injected_script) {
  AssetSet set;
  set.table = kEmbeddedAssets;
  set.count = kEmbeddedAssetCount;
  set.global_script_hashes.push_back(sha256_source(injected_script));
  // Registers the page with no hashes of its own, so looking it up finds an empty list, not a
  // missing entry.
  set.html_hashes["/index.html"] = {};
  return set;
}

std::string sha256_source(std::string_view script) {
  if (sodium_init() < 0) return {};  // the library cannot run at all: no hash rather than a wrong one
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(script.data()), script.size());
  const std::string encoded = base64_encode(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
  return "'sha256-" + encoded + "'";
}

}  // namespace tandemix::config
