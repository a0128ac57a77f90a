#pragma once
// The update manifest served at the configured address:
//   {"version": "0.5.19", "notes": "...", "pub_date": "2026-12-01T12:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://...", "signature": "<minisign signature file>"}}}
// The package at "url" is the new program executable itself; "signature" signs those bytes.

#include <optional>
#include <string>
#include <string_view>

#include "config/semver.h"
#include "platform/io_error.h"

namespace tandemix::webview {

struct ManifestEntry {
  config::SemVer version;
  std::string notes;                    // empty when absent
  std::optional<std::string> pub_date;  // as written, RFC 3339
  std::string url;                      // package of this platform
  std::string signature;                // minisign signature text of the package
};

// The manifest's platform key for this build, e.g. "linux-x86_64".
std::string_view update_platform_key();

// Reads the manifest: nullopt when its version is not newer than `installed`, else the entry
// with this platform's package; InvalidInput with the reason when the manifest is unusable.
Result<std::optional<ManifestEntry>> parse_update_manifest(std::string_view json_text, std::string_view platform_key,
                                                           const config::SemVer& installed);

}  // namespace tandemix::webview
