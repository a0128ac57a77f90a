/*
 * Parses JSON by recursive descent over a string view, with one cursor that moves past accepted
 * input. document() calls read_value, which chooses a reader by the first character and recurses
 * through read_object and read_array. A false from any level ends the whole parse, so half-filled
 * outputs are simply dropped. Number tokens are checked here and converted by nlohmann.
 * read_json_bytes adds a second pass over the finished tree, which replaces strings and keys by
 * their bytes.
 */
#include "platform/json_read.h"

#include <nlohmann/json.hpp>
#include <string>

#include "platform/text.h"

namespace tandemix {
namespace {

using nlohmann::json;

// JSON text never yields a binary value, so one with this subtype can only be the marker.
constexpr std::uint64_t kDuplicateKeySubtype = 0xD0;

// The payload is empty, so the subtype alone identifies the marker.
json duplicate_key_marker() { return json::binary({}, kDuplicateKeySubtype); }

// Bounds the recursion and so the stack use: the 512th open bracket passes the check, the 513th
// fails. strings_to_bytes recurses over the same tree and relies on the same limit.
constexpr int kMaxDepth = 512;

class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {}

  std::optional<json> document() {
    json value;
    skip_space();
    if (!read_value(value, 0)) return std::nullopt;
    skip_space();
    // Anything but white space after the first value refuses the whole text, as in "1 2".
    if (pos_ != s_.size()) return std::nullopt;
    return value;
  }

 private:
  bool at(char c) const { return pos_ < s_.size() && s_[pos_] == c; }

  // Consumes `c` when it comes next.
  bool take(char c) {
    if (!at(c)) return false;
    ++pos_;
    return true;
  }

  void skip_space() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) {
      ++pos_;
    }
  }

  bool literal(std::string_view word) {
    // substr clamps the length at the end of the text, so a cut-off word such as "nul" just
    // compares unequal.
    if (s_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  // `depth`: how many objects and arrays enclose the value.
  bool read_value(json& out, int depth) {
    if (pos_ >= s_.size()) return false;
    switch (s_[pos_]) {
      case '{': return depth < kMaxDepth && read_object(out, depth + 1);
      case '[': return depth < kMaxDepth && read_array(out, depth + 1);
      case '"': {
        std::string text;
        if (!read_string(text)) return false;
        out = std::move(text);
        return true;
      }
      // The value is set before the word is checked; after a mismatch the false result makes
      // callers drop it.
      case 't': out = true; return literal("true");
      case 'f': out = false; return literal("false");
      case 'n': out = nullptr; return literal("null");
      default: return read_number(out);
    }
  }

  bool read_object(json& out, int depth) {
    ++pos_;  // '{'
    out = json::object();
    skip_space();
    if (take('}')) return true;
    for (;;) {
      std::string key;
      json value;
      skip_space();
      // The quote is tested first because read_string skips its first character unchecked.
      if (!at('"') || !read_string(key)) return false;
      skip_space();
      if (!take(':')) return false;
      skip_space();
      if (!read_value(value, depth)) return false;
      // emplace leaves an existing entry as it is and returns it with added false. For
      // {"a":1,"a":2} the 1 is then overwritten by the marker, and a third "a" just sets the
      // marker again.
      auto [slot, added] = out.emplace(std::move(key), std::move(value));
      if (!added) slot.value() = duplicate_key_marker();
      skip_space();
      if (take('}')) return true;
      if (!take(',')) return false;
    }
  }

  bool read_array(json& out, int depth) {
    ++pos_;  // '['
    out = json::array();
    skip_space();
    if (take(']')) return true;
    for (;;) {
      json value;
      skip_space();
      // A value must follow each comma: in "[1,]" the bracket reaches read_number, which refuses
      // it.
      if (!read_value(value, depth)) return false;
      out.push_back(std::move(value));
      skip_space();
      if (take(']')) return true;
      if (!take(',')) return false;
    }
  }

  bool hex4(size_t from, unsigned& out) const {
    if (from + 4 > s_.size()) return false;
    out = 0;
    for (size_t i = from; i < from + 4; ++i) {
      const char c = s_[i];
      unsigned digit;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      else return false;
      out = out * 16 + digit;
    }
    return true;
  }

  // After the backslash of "\uXXXX": one code point, a surrogate pair joined, a lone surrogate kept.
  bool read_unicode_escape(std::string& out) {
    unsigned unit;
    if (!hex4(pos_ + 1, unit)) return false;
    // pos_ stood on the 'u', so 5 covers it and the four digits.
    pos_ += 5;
    // When no low surrogate follows, pos_ stays right behind the first escape, and read_string
    // reads the next escape on its own.
    if (unit >= 0xD800 && unit <= 0xDBFF && s_.substr(pos_, 2) == "\\u") {
      unsigned low;
      if (hex4(pos_ + 2, low) && low >= 0xDC00 && low <= 0xDFFF) {
        pos_ += 6;
        append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        return true;
      }
    }
    append_utf8(out, unit);
    return true;
  }

  bool read_string(std::string& out) {
    ++pos_;  // '"'
    for (;;) {
      // Text between escapes is copied as one run, in a single append.
      const size_t plain_from = pos_;
      while (pos_ < s_.size()) {
        const auto c = static_cast<unsigned char>(s_[pos_]);
        if (c == '"' || c == '\\' || c < 0x20) break;
        if (c < 0x80) {
          ++pos_;
          continue;
        }
        const size_t n = utf8_sequence_length(s_.substr(pos_));
        if (n == 0) return false;
        pos_ += n;
      }
      out.append(s_, plain_from, pos_ - plain_from);
      // The inner loop stops at the end, a control character, a quote or a backslash. The first
      // two are errors and take() handles the quote, so only a backslash can be left below.
      if (pos_ >= s_.size() || static_cast<unsigned char>(s_[pos_]) < 0x20) return false;
      if (take('"')) return true;
      ++pos_;  // '\\'
      if (pos_ >= s_.size()) return false;
      switch (s_[pos_]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u':
          if (!read_unicode_escape(out)) return false;
          // The escape's digits are already consumed; falling through to the ++pos_ below would
          // lose the next character.
          continue;
        default: return false;
      }
      ++pos_;
    }
  }

  bool digits() {
    const size_t from = pos_;
    while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
    return pos_ > from;
  }

  // The JSON number grammar; the value as nlohmann reads it.
  bool read_number(json& out) {
    const size_t from = pos_;
    take('-');
    // A leading 0 ends the integer part, so "01" leaves the 1 unread and the caller refuses it.
    if (!take('0') && !digits()) return false;
    if (take('.') && !digits()) return false;
    if (take('e') || take('E')) {
      if (!take('+')) take('-');
      if (!digits()) return false;
    }
    // The token is checked above; nlohmann then picks the type (unsigned, signed, floating).
    out = json::parse(s_.substr(from, pos_ - from), nullptr, false);
    // Exceptions are off in the parse call, so a number beyond a double, such as 1e400, comes back
    // as discarded.
    return !out.is_discarded();
  }

  std::string_view s_;
  size_t pos_ = 0;
};

// Turns every string and key of the value from its text form into bytes; false when one is none.
bool strings_to_bytes(json& value) {
  if (value.is_string()) {
    auto bytes = text_to_bytes(value.get_ref<const std::string&>());
    if (!bytes) return false;
    value = std::move(*bytes);
  } else if (value.is_array()) {
    for (json& item : value) {
      if (!strings_to_bytes(item)) return false;
    }
  } else if (value.is_object()) {
    // Keys cannot be changed in place, so the object is rebuilt; value is replaced after the loop
    // because items() still walks it.
    json object = json::object();
    for (auto& [key, item] : value.items()) {
      auto bytes = text_to_bytes(key);
      if (!bytes || !strings_to_bytes(item)) return false;
      object[std::move(*bytes)] = std::move(item);
    }
    value = std::move(object);
  }
  // Numbers, booleans, null and the duplicate-key marker pass through unchanged.
  return true;
}

}  // namespace

std::optional<json> read_json_text(std::string_view text) { return Reader(text).document(); }

bool is_duplicate_key(const json& value) {
  return value.is_binary() && value.get_binary().has_subtype() &&
         value.get_binary().subtype() == kDuplicateKeySubtype;
}

std::optional<json> read_json_bytes(std::string_view text) {
  auto value = read_json_text(text);
  if (!value || !strings_to_bytes(*value)) return std::nullopt;
  return value;
}

}  // namespace tandemix
