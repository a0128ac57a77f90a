/*
 * Derives a browser language tag from the locale variables, the first non-empty one deciding
 * alone.
 */
#include "webview/preferred_language.h"

#include <cstdlib>

namespace tandemix::webview {

std::string preferred_language(const char* lc_all, const char* lc_messages, const char* lang) {
  const char* chosen = nullptr;
  for (const char* v : {lc_all, lc_messages, lang}) {
    if (v && *v) {
      chosen = v;
      break;
    }
  }
  if (!chosen) return "";
  std::string value = chosen;
  // Cutting the encoding and modifier first lets "C.UTF-8" be recognised as "C" below, and turns
  // "sr_RS@latin" into "sr_RS".
  value = value.substr(0, value.find_first_of(".@"));
  if (value.empty() || value == "C" || value == "POSIX") return "";
  for (char& c : value)
    if (c == '_') c = '-';
  return value;
}

std::string preferred_language_from_environment() {
  return preferred_language(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

}  // namespace tandemix::webview
