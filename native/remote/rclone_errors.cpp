#include "remote/rclone_errors.h"

#include <algorithm>
#include <initializer_list>

#include "core/path_text.h"
#include "platform/text.h"

namespace tandemix::remote {
namespace {

bool has(std::string_view text, std::initializer_list<std::string_view> phrases) {
  return std::any_of(phrases.begin(), phrases.end(),
                     [&](std::string_view p) { return text.find(p) != std::string_view::npos; });
}

// "auth" as a word part of its own: the "auth" of "authority" (a certificate's issuer) does not
// speak of a refused login.
bool mentions_auth(std::string_view text) {
  for (size_t at = text.find("auth"); at != std::string_view::npos; at = text.find("auth", at + 1)) {
    if (text.substr(at, 9) != "authority") return true;
  }
  return false;
}

}  // namespace

std::string classify_connection_error(std::string_view raw) {
  std::string text(raw);
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (has(text, {"signaturedoesnotmatch"})) return "err.objectStorage.signature";
  if (has(text, {"knownhosts", "key mismatch"})) return "err.remote.hostKeyChanged";
  // ": 530 " is an FTP server's refusal of the login ("530 Login incorrect").
  if (has(text, {"permission denied", "access denied", "logon failure", "logon_failure",
                 "invalid credentials", ": 530 "})) {
    return "err.remote.auth";
  }
  // A server that cannot be reached before the loose login test: rclone's "Failed to create
  // file system" together with a sign-in address ("/auth/v1.0", "/v3/auth/tokens") in the
  // message would otherwise read as a refused login.
  if (has(text, {"no such host", "connection refused", "i/o timeout", "timed out"})) {
    return "err.remote.unreachable";
  }
  if (mentions_auth(text) && has(text, {"fail", "reject", "denied"})) return "err.remote.auth";
  if (has(text, {"certificate"})) return "err.remote.certificate";
  return "err.remote.mountFailed";
}

std::vector<std::string> clean_output_lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view raw = text.substr(start, end - start);
    start = end + 1;
    std::string kept;
    for (size_t pos = 0; pos < raw.size();) {
      const Utf8Char c = next_utf8_char(raw, pos);
      const bool control = c.valid && (c.value < 0x20 || (c.value >= 0x7F && c.value <= 0x9F));
      if (!control) kept.append(raw.substr(pos, c.length));
      pos += c.length;
    }
    std::string_view line = trim_white_space(kept);
    while (line.substr(0, 2) == "^D") line.remove_prefix(2);
    line = trim_white_space(line);
    if (!line.empty()) lines.emplace_back(line);
  }
  return lines;
}

}  // namespace tandemix::remote
