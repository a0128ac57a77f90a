#pragma once
// The page assets the shell serves, with the script hashes it may add to the page policy.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "config/embedded_assets.h"

namespace tandemix::config {

struct AssetSet {
  const EmbeddedAsset* table = nullptr;
  std::size_t count = 0;
  std::vector<std::string> global_script_hashes;                    // "'sha256-<base64>'"
  std::map<std::string, std::vector<std::string>> html_hashes;      // per HTML page

  // The asset stored under this request path, nullptr when there is none.
  const EmbeddedAsset* find(std::string_view key) const;
};

// The build's embedded table, with the hash of the script the shell injects at document start.
AssetSet embedded_asset_set(std::string_view injected_script);

// The policy source expression for a script: "'sha256-" + base64(SHA-256) + "'" (53 characters).
std::string sha256_source(std::string_view script);

}  // namespace tandemix::config
