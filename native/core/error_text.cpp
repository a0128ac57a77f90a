/*
 * Builds the texts in which failures reach the page, and masks secrets in them. All functions
 * return new strings except marker_prefix, whose view refers to a literal.
 */
#include "core/error_text.h"

#include "platform/text.h"

namespace tandemix {

std::string key_text(std::string_view key, std::initializer_list<KeyArg> args) {
  std::string text(key);
  for (const KeyArg& arg : args) {
    text += kUnitSeparator;
    text += arg.text();
  }
  return text;
}

std::string_view marker_prefix(Marker marker) {
  switch (marker) {
    case Marker::TimeMachineProtected: return "TIMEMACHINE_PROTECTED\x1f";
    case Marker::NetworkBusy: return "NETWORK_BUSY\x1f";
    case Marker::UndoUnavailable: return "UNDO_UNAVAILABLE\x1f";
    case Marker::NeedsAdmin: return "NEEDS_ADMIN: ";
    case Marker::NetworkDeleteDirect: return "NETWORK_DELETE_DIRECT: ";
  }
  // Reached only by a value outside the enumeration; the prefix is then empty.
  return {};
}

std::string marker_text(Marker marker, std::string_view detail) {
  std::string text(marker_prefix(marker));
  text += detail;
  return text;
}

std::string path_error_text(std::string_view path, std::string_view error) {
  std::string text = show_nul_bytes(path);
  text += ": ";
  text += error;
  return text;
}

std::string path_error_text(std::string_view path, const IoError& error) {
  return path_error_text(path, error.text());
}

std::string mask_secret(std::string_view text, std::string_view secret) {
  // Needed for the loop below to end: an empty secret would match at the same position forever.
  if (secret.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t from = 0;
  // The search resumes behind each match, so matches never overlap: masking "aa" in "aaa" leaves
  // one "a".
  for (size_t at = text.find(secret); at != std::string_view::npos; at = text.find(secret, from)) {
    out.append(text, from, at - from);
    out += kMaskedSecret;
    from = at + secret.size();
  }
  out.append(text, from);
  return out;
}

}  // namespace tandemix
