/*
 * Turns the text of an update manifest into the entry for one platform, or into an empty optional
 * when the offered version is not newer than the installed one. The checks run in a fixed order:
 * document shape, version, comparison with the installed version, optional texts, then the
 * platform's package. The first failing check ends the parse with an InvalidInput error. Wrong
 * field types are reported through one string that string_field fills and the parser tests after
 * its reads.
 */
#include "webview/updater_manifest.h"

#include <nlohmann/json.hpp>

namespace tandemix::webview {
namespace {

IoError bad_manifest(const std::string& reason) {
  return IoError::own(IoErrorKind::InvalidInput, "invalid update manifest: " + reason);
}

// A string field; nullopt when absent or null, an error text in `error` when of another type.
std::optional<std::string> string_field(const nlohmann::json& obj, const char* key, std::string& error) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) {
    // A later good read does not clear this text, so a caller can read two fields and test it
    // once; if both are wrong, the second is the one reported.
    error = std::string("\"") + key + "\" is not a string";
    return std::nullopt;
  }
  return it->get<std::string>();
}

}  // namespace

std::string_view update_platform_key() {
#if defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#else
  return "linux-unknown";
#endif
}

Result<std::optional<ManifestEntry>> parse_update_manifest(std::string_view json_text, std::string_view platform_key,
                                                           const config::SemVer& installed) {
  nlohmann::json doc = nlohmann::json::parse(json_text, nullptr, /*allow_exceptions=*/false);
  // With exceptions turned off, a syntax error gives a discarded value instead of a throw.
  if (doc.is_discarded()) return bad_manifest("not JSON");
  if (!doc.is_object()) return bad_manifest("not a JSON object");

  std::string error;
  ManifestEntry entry;
  auto version = string_field(doc, "version", error);
  if (!error.empty()) return bad_manifest(error);
  if (!version) return bad_manifest("\"version\" is missing");
  auto parsed = config::SemVer::parse(*version);
  if (!parsed) return bad_manifest(parsed.error().text());
  entry.version = parsed.value();
  // Leaving here skips the remaining fields: with 0.5.18 installed, a manifest for 0.5.17 is
  // accepted even if its notes or platforms are malformed.
  if (!(entry.version > installed)) return std::optional<ManifestEntry>();
  entry.notes = string_field(doc, "notes", error).value_or("");
  entry.pub_date = string_field(doc, "pub_date", error);
  if (!error.empty()) return bad_manifest(error);

  auto platforms = doc.find("platforms");
  if (platforms == doc.end() || !platforms->is_object()) return bad_manifest("\"platforms\" is missing");
  auto mine = platforms->find(std::string(platform_key));
  if (mine == platforms->end() || !mine->is_object())
    return bad_manifest("no package for " + std::string(platform_key));
  auto url = string_field(*mine, "url", error);
  auto signature = string_field(*mine, "signature", error);
  if (!error.empty()) return bad_manifest(error);
  if (!url || url->empty()) return bad_manifest("the package of " + std::string(platform_key) + " has no url");
  if (!signature || signature->empty())
    return bad_manifest("the package of " + std::string(platform_key) + " has no signature");
  entry.url = *url;
  entry.signature = *signature;
  return std::optional<ManifestEntry>(std::move(entry));
}

}  // namespace tandemix::webview
