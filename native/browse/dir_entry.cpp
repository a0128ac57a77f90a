#include "browse/dir_entry.h"

#include <charconv>

#include "platform/json_write.h"

namespace tandemix {
namespace {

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
  append_json_string(out, e.name);
  out += ",\"path\":";
  append_json_string(out, e.path);
  out += ",\"isDir\":";
  append_bool(out, e.is_dir);
  out += ",\"isSymlink\":";
  append_bool(out, e.is_symlink);
  out += ",\"size\":";
  append_number(out, e.size);
  out += ",\"mtime\":";
  append_number(out, e.mtime);
  out += ",\"ext\":";
  append_json_string(out, e.ext);
  out += ",\"hidden\":";
  append_bool(out, e.hidden);
  out += ",\"birthTime\":";
  append_number(out, e.birth_time);
  out += ",\"kind\":";
  append_json_string(out, e.kind);
  out += ",\"owner\":";
  append_json_string(out, e.owner);
  out += ",\"group\":";
  append_json_string(out, e.group);
  out += ",\"modeStr\":";
  append_json_string(out, e.mode_str);
  out += '}';
}

}  // namespace

// Names and paths are bytes: append_json_string sends what is not UTF-8 as "\udcXX" escapes.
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
