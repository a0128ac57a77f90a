/*
 * Runs rclone with a profile's settings in its environment and turns its error output into German
 * messages. A run finds the binary, builds the request, then starts the child. Both failure
 * messages take the raw bytes through the same steps: decode, mask the secret, split into lines,
 * skip blank ones, shorten. Masking comes before shortening, because a secret cut in half would no
 * longer match and its front part would show.
 */
#include "remote/object_storage_rclone.h"

#include "platform/text.h"
#include "remote/rclone_env.h"

namespace tandemix::remote {
namespace {

constexpr std::string_view kMask = "[geschützt]";

// The search resumes behind the inserted text; otherwise a secret such as "t" would be found again
// inside the mask, without end.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size())) {
    text.replace(pos, from.size(), to);
  }
}

// rclone's error output as text with the secret masked, cut into lines at each line feed.
std::vector<std::string> masked_lines(std::string_view bytes, const std::string& secret) {
  std::string text = lossy_utf8(bytes);
  replace_all(text, secret, kMask);
  std::vector<std::string> lines;
  // With `<=`, empty text still gives one empty line, and "a\n" gives "a" and "".
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The first `limit` characters (code points) of valid UTF-8 text.
std::string first_characters(std::string text, size_t limit) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Continuation bytes (10xxxxxx) are not counted, so a cut falls only before a character's
    // first byte: "äbc" with limit 2 is cut at byte 3, leaving "äb".
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (count++ == limit) {
      text.resize(i);
      break;
    }
  }
  return text;
}

std::string with_detail(std::string head, const std::string& detail) {
  return detail.empty() ? head : head + ": " + detail;
}

}  // namespace

ChildRequest object_storage_rclone_request(const std::string& rclone, const ObjectStorageProfile& profile,
                                           const std::string& secret, std::vector<std::string> args) {
  return rclone_request(rclone, std::move(args), build_object_storage_rclone_env(profile, secret));
}

Result<ChildOutcome> run_object_storage_rclone(const ObjectStorageProfile& profile, const std::string& secret,
                                               std::vector<std::string> args) {
  Result<std::string> rclone = find_rclone_binary();
  if (!rclone) return rclone.error();
  Result<ChildOutcome> outcome =
      run_child(object_storage_rclone_request(rclone.value(), profile, secret, std::move(args)));
  // The child's own start error is replaced by this text, whereas a missing binary's error above
  // passes through unchanged.
  if (!outcome) return IoError::own(IoErrorKind::Other, "Objekt-Speicher-Befehl konnte nicht gestartet werden");
  return outcome;
}

std::string object_storage_failure_message(std::string_view standard_error, const std::string& secret) {
  std::string first;
  for (std::string& line : masked_lines(standard_error, secret)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Trimming only decides whether the line is blank; the message keeps its indentation.
    if (!trim_white_space(line).empty()) {
      first = first_characters(std::move(line), 600);
      break;
    }
  }
  return with_detail("Objekt-Speicher-Anfrage fehlgeschlagen", first);
}

std::string object_storage_copy_failure_message(std::string_view standard_error, const std::string& secret) {
  std::string joined;
  for (const std::string& line : masked_lines(standard_error, secret)) {
    if (trim_white_space(line).empty()) continue;
    if (!joined.empty()) joined += ' ';
    joined += line;
  }
  // The limit covers the joined lines and their separating blanks, not the fixed head.
  return with_detail("Objekt-Speicher-Kopie fehlgeschlagen", first_characters(std::move(joined), 1500));
}

std::string copy_text_to_delete_text(std::string text) {
  replace_all(text, "Objekt-Speicher-Kopie", "Objekt-Speicher-Löschen");
  return text;
}

}  // namespace tandemix::remote
