/*
 * Turns the kernel's mount table into entries: parse_mountinfo cuts the text into lines,
 * split_fields cuts a line at its blanks, and decode_escapes restores the names. read_mountinfo
 * takes the text from /proc or from a process-wide override guarded by a mutex. Each override
 * object saves the state it replaces, so nested ones must end in reverse order of their creation.
 */
#include "platform/mountinfo.h"

#include <charconv>
#include <fstream>
#include <mutex>
#include <sstream>

namespace tandemix {
namespace {

struct OverrideState {
  std::mutex mu;
  // Active without a text means an unreadable list, which is why the flag is separate from the
  // text.
  bool active = false;               // guarded by mu
  std::optional<std::string> text;   // guarded by mu
};

OverrideState& override_state() {
  static OverrideState state;
  return state;
}

bool is_octal(char c) { return c >= '0' && c <= '7'; }

// The kernel writes space, tab, line feed and backslash in names as a backslash and three
// octal digits.
std::string decode_escapes(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && is_octal(field[i + 1]) &&
        is_octal(field[i + 2]) && is_octal(field[i + 3])) {
      // \040 gives 0 * 64 + 4 * 8 + 0 = 32, a space. The result is not scanned again, so a decoded
      // backslash cannot start another escape.
      out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                      (field[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

// Fields are separated by one blank each; an empty field (a mount made with an empty source)
// is kept, so that the fields after it keep their places.
std::vector<std::string_view> split_fields(std::string_view line) {
  std::vector<std::string_view> fields;
  if (line.empty()) return fields;
  std::size_t pos = 0;
  while (true) {
    std::size_t end = line.find(' ', pos);
    if (end == std::string_view::npos) {
      fields.push_back(line.substr(pos));
      return fields;
    }
    fields.push_back(line.substr(pos, end - pos));
    pos = end + 1;
  }
}

}  // namespace

std::vector<MountInfoEntry> parse_mountinfo(std::string_view text) {
  std::vector<MountInfoEntry> entries;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    auto fields = split_fields(text.substr(pos, end - pos));
    // Without a final line feed this is one past the size, which also ends the loop.
    pos = end + 1;
    // id parent major:minor root mount-point options [optional fields] - type source super-options
    if (fields.size() < 9) continue;
    // The optional fields vary in number, so the separator has to be searched: with "shared:301
    // master:2" it is at index 8.
    std::size_t dash = 6;
    while (dash < fields.size() && fields[dash] != "-") ++dash;
    // Covers both a missing separator, where dash equals the size, and a type or source missing
    // after it.
    if (dash + 2 >= fields.size()) continue;
    // Names are decoded only after the split; a decoded space would otherwise cut a mount point in
    // two.
    MountInfoEntry entry{decode_escapes(fields[4]), decode_escapes(fields[dash + 1]),
                         decode_escapes(fields[dash + 2])};
    // from_chars leaves its target alone on failure, so an unreadable number stays 0 and the entry
    // is kept.
    std::from_chars(fields[0].data(), fields[0].data() + fields[0].size(), entry.id);
    const std::string_view device = fields[2];
    if (const auto colon = device.find(':'); colon != std::string_view::npos) {
      std::from_chars(device.data(), device.data() + colon, entry.dev_major);
      std::from_chars(device.data() + colon + 1, device.data() + device.size(), entry.dev_minor);
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::optional<std::vector<MountInfoEntry>> read_mountinfo() {
  {
    auto& state = override_state();
    std::lock_guard<std::mutex> lock(state.mu);
    if (state.active) {
      if (!state.text) return std::nullopt;
      // Parsed while the lock is held, so no other thread can swap the text meanwhile.
      return parse_mountinfo(*state.text);
    }
  }
  std::ifstream in("/proc/self/mountinfo", std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return std::nullopt;
  // The temporary string lives until the call returns, and the entries own their strings, so no
  // view outlasts it.
  return parse_mountinfo(buffer.str());
}

ScopedMountInfoOverride::ScopedMountInfoOverride(std::optional<std::string> text) {
  auto& state = override_state();
  std::lock_guard<std::mutex> lock(state.mu);
  had_previous_ = state.active;
  previous_ = std::move(state.text);
  state.active = true;
  state.text = std::move(text);
}

ScopedMountInfoOverride::~ScopedMountInfoOverride() {
  auto& state = override_state();
  std::lock_guard<std::mutex> lock(state.mu);
  // Flag and text go back together, so an outer override that stands for an unreadable list is
  // restored as such.
  state.active = had_previous_;
  state.text = std::move(previous_);
}

}  // namespace tandemix
