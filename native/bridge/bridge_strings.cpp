/*
 * Converts between C++ strings and the bridge's C strings and arrays, releasing with free what was
 * handed over.
 */
#include "bridge/bridge_strings.h"

#include <cstdlib>

namespace tandemix::bridge {

std::optional<std::string> nul_byte_error(std::string_view text) {
  const auto at = text.find('\0');
  if (at == std::string_view::npos) return std::nullopt;
  return "nul byte found in provided data at position: " + std::to_string(at);
}

std::string take_bridge_string(char* message, std::int32_t status) {
  if (!message) return "error " + std::to_string(status);
  std::string text(message);
  std::free(message);
  return text;
}

std::vector<std::string> take_bridge_texts(char** texts, std::int32_t count) {
  std::vector<std::string> out;
  if (!texts) return out;
  for (std::int32_t i = 0; i < count; ++i) {
    // Skipped entries make the result shorter than count.
    if (!texts[i]) continue;
    out.emplace_back(texts[i]);
    std::free(texts[i]);
  }
  std::free(texts);
  return out;
}

// The pointers are taken only after the texts have moved into the member, since moving a short
// string can change its address.
CTexts::CTexts(std::vector<std::string> texts) : texts_(std::move(texts)) {
  pointers_.reserve(texts_.size());
  for (const std::string& t : texts_) pointers_.push_back(t.c_str());
}

}  // namespace tandemix::bridge
