#pragma once
// Crossing the bridge from C++: texts into NUL-terminated copies and heap results back into
// strings, freeing what the bridge allocated.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tandemix::bridge {

// "nul byte found in provided data at position: N" for the first NUL of the text; none without.
std::optional<std::string> nul_byte_error(std::string_view text);

// The bridge's message (freed here), or "error " and the status when there is none.
std::string take_bridge_string(char* message, std::int32_t status);

// The count texts of a bridge array (null entries skipped), freeing each text and the array.
std::vector<std::string> take_bridge_texts(char** texts, std::int32_t count);

// NUL-terminated copies of texts for a bridge list argument; valid while the object lives.
class CTexts {
 public:
  explicit CTexts(std::vector<std::string> texts);
  CTexts(const CTexts&) = delete;
  CTexts& operator=(const CTexts&) = delete;
  const char* const* data() const { return pointers_.data(); }
  std::int32_t count() const { return static_cast<std::int32_t>(texts_.size()); }

 private:
  std::vector<std::string> texts_;
  std::vector<const char*> pointers_;
};

}  // namespace tandemix::bridge
