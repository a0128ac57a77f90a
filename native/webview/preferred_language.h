#pragma once
#include <string>

namespace tandemix::webview {

// The browser language for pages from the first set of LC_ALL, LC_MESSAGES, LANG:
// "de_AT.UTF-8" gives "de-AT"; "C", "POSIX" or nothing set give "".
std::string preferred_language_from_environment();

// The same rule over given values (for tests).
std::string preferred_language(const char* lc_all, const char* lc_messages, const char* lang);

}  // namespace tandemix::webview
