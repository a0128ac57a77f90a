/*
 * Passes a prepared configuration to curl and interprets what comes back. Values go through
 * quote_curl_config_value before they are placed in that text; run_curl_config then runs the
 * child, and parse_http_status_marker picks the HTTP status out of its output. Quoting and the
 * survival check share dropped_at, so they agree on which characters are lost.
 */
#include "volumes/webdav_curl.h"

#include "platform/child_process.h"
#include "platform/text.h"
#include "volumes/webdav_lookup.h"
#include "volumes/webdav_text.h"

namespace tandemix::volumes {
namespace {

// Whether the quoting drops the character that starts at `pos`; its length in `length`.
bool dropped_at(std::string_view text, std::size_t pos, std::size_t& length) {
  const auto b = static_cast<unsigned char>(text[pos]);
  length = 1;
  // These control characters take two bytes in UTF-8, 0xC2 and then 0x80 to 0x9F, and must be
  // dropped as a pair. Other multi-byte characters pass byte by byte, as none of their bytes is
  // below 0x20 or equal to 0x7F.
  if (b == 0xC2 && pos + 1 < text.size()) {
    const auto next = static_cast<unsigned char>(text[pos + 1]);
    if (next >= 0x80 && next <= 0x9F) {  // U+0080 to U+009F
      length = 2;
      return true;
    }
  }
  if (b == '\t' || b == '\n' || b == '\v' || b == '\r') return false;
  return b < 0x20 || b == 0x7F;
}

}  // namespace

std::string quote_curl_config_value(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 1;
    if (dropped_at(text, i, length)) {
      i += length;
      continue;
    }
    switch (const char c = text[i++]) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\v': out += "\\v"; break;
      case '\r': out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out;
}

bool survives_curl_quoting(std::string_view text) {
  if (!is_valid_utf8(text)) return false;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 1;
    if (dropped_at(text, i, length)) return false;
    i += length;
  }
  return true;
}

Result<CurlRun> run_curl_config(const std::string& config, const CancelFlag& cancel) {
  // curl honours "--disable" only as the first argument; it keeps a user's curlrc from changing
  // the request.
  auto request = request_for(Program::Curl, {"--disable", "--config", "-"});
  if (!request.ok()) return request.error();
  request.value().input = config;
  request.value().cancel = cancel.get();
  auto outcome = run_child(std::move(request.value()));
  if (!outcome.ok()) return outcome.error();
  ChildOutcome& ended = outcome.value();
  // Checked before the exit code is worked out, so that a cancelled run is not reported as a curl
  // failure.
  if (ended.end == ChildEnd::Cancelled) return IoError::own(IoErrorKind::Interrupted, "cancelled");
  CurlRun run;
  run.exit_code = ended.end == ChildEnd::Exited ? ended.code : 128 + ended.code;
  run.out = std::move(ended.out);
  run.err = std::move(ended.err);
  return run;
}

uint16_t parse_http_status_marker(std::string_view output) {
  const std::string text = lossy_utf8(output);
  std::string_view rest = text;
  // The last marker counts, so the same text earlier in the output does no harm.
  const std::size_t marker = rest.rfind(kHttpCodeMarker);
  if (marker != std::string_view::npos) rest.remove_prefix(marker + std::string_view(kHttpCodeMarker).size());
  rest = trim_ascii_space(rest);
  if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
  // Five digits at most keep the sum far inside 32 bits; "99999" gets through here and is turned
  // into 0 by the range check at the end.
  if (rest.empty() || rest.size() > 5) return 0;
  uint32_t value = 0;
  for (const char c : rest) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  return value > 65535 ? 0 : static_cast<uint16_t>(value);
}

}  // namespace tandemix::volumes
