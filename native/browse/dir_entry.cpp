#include "browse/dir_entry.h"

#include <charconv>

namespace tandemix {
namespace {

void append_string(std::string& out, const std::string& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  size_t plain_from = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text, plain_from, i - plain_from);
    plain_from = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out.append(text, plain_from, std::string::npos);
  out += '"';
}

template <class Int>
void append_number(std::string& out, Int value) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, end);
}

// Keys, quotes and punctuation of one entry (about 150 bytes) plus room for its three numbers.
constexpr size_t kFixedEntryBytes = 216;

void append_bool(std::string& out, bool value) { out += value ? "true" : "false"; }

void append_entry(std::string& out, const DirEntry& e) {
  out += "{\"name\":";
  append_string(out, e.name);
  out += ",\"path\":";
  append_string(out, e.path);
  out += ",\"isDir\":";
  append_bool(out, e.is_dir);
  out += ",\"isSymlink\":";
  append_bool(out, e.is_symlink);
  out += ",\"size\":";
  append_number(out, e.size);
  out += ",\"mtime\":";
  append_number(out, e.mtime);
  out += ",\"ext\":";
  append_string(out, e.ext);
  out += ",\"hidden\":";
  append_bool(out, e.hidden);
  out += ",\"birthTime\":";
  append_number(out, e.birth_time);
  out += ",\"kind\":";
  append_string(out, e.kind);
  out += ",\"owner\":";
  append_string(out, e.owner);
  out += ",\"group\":";
  append_string(out, e.group);
  out += ",\"modeStr\":";
  append_string(out, e.mode_str);
  out += '}';
}

}  // namespace

void serialize_dir_listing(const DirListing& listing, std::string& out) {
  out += "{\"entries\":[";
  for (size_t i = 0; i < listing.entries.size(); ++i) {
    if (i) out += ',';
    append_entry(out, listing.entries[i]);
  }
  out += "],\"skipped\":";
  append_number(out, listing.skipped);
  out += '}';
}

std::string serialize_dir_listing(const DirListing& listing) {
  // One reservation that fits unless many characters need escaping: regrowing a large answer
  // would hold two copies at once.
  size_t estimate = 32;
  for (const DirEntry& e : listing.entries) {
    estimate += kFixedEntryBytes + e.name.size() + e.path.size() + e.ext.size() + e.kind.size() +
                e.owner.size() + e.group.size() + e.mode_str.size();
  }
  std::string out;
  out.reserve(estimate);
  serialize_dir_listing(listing, out);
  return out;
}

}  // namespace tandemix
