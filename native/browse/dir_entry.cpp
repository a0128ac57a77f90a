#include "browse/dir_entry.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <unordered_map>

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

namespace {

// The text before the name in every entry's path, when there is one ending in "/": then the page
// rebuilds each path from it, byte for byte (the "/" keeps a name's escapes apart from the
// folder's). None when the listing's paths are built otherwise.
std::optional<std::string_view> common_prefix(const std::vector<DirEntry>& entries) {
  if (entries.empty()) return std::string_view();
  const DirEntry& first = entries.front();
  if (first.path.size() <= first.name.size()) return std::nullopt;
  const std::string_view prefix(first.path.data(), first.path.size() - first.name.size());
  if (prefix.back() != '/') return std::nullopt;
  for (const DirEntry& e : entries) {
    const std::string_view path(e.path);
    if (path.size() != prefix.size() + e.name.size() || !path.starts_with(prefix) ||
        !path.ends_with(e.name)) {
      return std::nullopt;
    }
  }
  return prefix;
}

// Each distinct text once; a column refers to it by index. Neighbours mostly share owner, group
// and kind, so the last text of each column is checked before the table.
class TextTable {
 public:
  uint32_t index(const std::string& text, int column) {
    Last& last = last_[column];
    if (last.text == &text || (last.text && *last.text == text)) return last.index;
    auto [it, added] = indexes_.try_emplace(std::string_view(text), static_cast<uint32_t>(texts_.size()));
    if (added) texts_.push_back(&text);
    last = {&text, it->second};
    return it->second;
  }
  const std::vector<const std::string*>& texts() const { return texts_; }

 private:
  struct Last {
    const std::string* text = nullptr;
    uint32_t index = 0;
  };
  Last last_[5];
  std::unordered_map<std::string_view, uint32_t> indexes_;
  std::vector<const std::string*> texts_;
};

template <class Value>
void append_column(std::string& out, const char* key, const std::vector<DirEntry>& entries, Value value) {
  out += ",\"";
  out += key;
  out += "\":[";
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i) out += ',';
    append_number(out, value(entries[i]));
  }
  out += ']';
}

}  // namespace

std::string serialize_dir_listing_columns(const DirListing& listing) {
  const std::vector<DirEntry>& entries = listing.entries;
  const auto prefix = common_prefix(entries);
  TextTable table;
  // Five indexes an entry: ext, kind, owner, group, modeStr.
  std::vector<uint32_t> indexes;
  indexes.reserve(entries.size() * 5);
  size_t text_bytes = 64;
  for (const DirEntry& e : entries) {
    indexes.push_back(table.index(e.ext, 0));
    indexes.push_back(table.index(e.kind, 1));
    indexes.push_back(table.index(e.owner, 2));
    indexes.push_back(table.index(e.group, 3));
    indexes.push_back(table.index(e.mode_str, 4));
    text_bytes += e.name.size() + 3 + (prefix ? 0 : e.path.size() + 3);
  }
  for (const std::string* text : table.texts()) text_bytes += text->size() + 3;

  std::string out;
  // Numbers: flags, three up to 20 digits, five indexes, with their commas.
  out.reserve(text_bytes + entries.size() * 96);
  out += "{\"prefix\":";
  append_json_string(out, prefix.value_or(std::string_view()));
  out += ",\"names\":[";
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i) out += ',';
    append_json_string(out, entries[i].name);
  }
  out += ']';
  if (!prefix) {
    out += ",\"paths\":[";
    for (size_t i = 0; i < entries.size(); ++i) {
      if (i) out += ',';
      append_json_string(out, entries[i].path);
    }
    out += ']';
  }
  append_column(out, "flags", entries, [](const DirEntry& e) {
    return (e.is_dir ? 1 : 0) | (e.is_symlink ? 2 : 0) | (e.hidden ? 4 : 0);
  });
  append_column(out, "size", entries, [](const DirEntry& e) { return e.size; });
  append_column(out, "mtime", entries, [](const DirEntry& e) { return e.mtime; });
  append_column(out, "birthTime", entries, [](const DirEntry& e) { return e.birth_time; });
  out += ",\"texts\":[";
  for (size_t i = 0; i < table.texts().size(); ++i) {
    if (i) out += ',';
    append_json_string(out, *table.texts()[i]);
  }
  out += ']';
  static constexpr const char* kTextColumns[] = {"ext", "kind", "owner", "group", "modeStr"};
  for (size_t column = 0; column < 5; ++column) {
    out += ",\"";
    out += kTextColumns[column];
    out += "\":[";
    for (size_t i = 0; i < entries.size(); ++i) {
      if (i) out += ',';
      append_number(out, indexes[i * 5 + column]);
    }
    out += ']';
  }
  out += ",\"skipped\":";
  append_number(out, listing.skipped);
  out += '}';
  return out;
}

}  // namespace tandemix
