/*
 * Writes a JSON tree as text by walking it recursively and appending to one string. append_value
 * places brackets, commas and line breaks, passes strings and keys to append_json_string and
 * leaves other values to nlohmann's dump. The functions that return text differ only in the value
 * type and the starting Layout.
 */
#include "platform/json_write.h"

#include <nlohmann/json.hpp>

#include "platform/text.h"

namespace tandemix {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void append_control(std::string& out, unsigned char c) {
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

// Layout of the text: compact (indent < 0), or nlohmann's dump(indent) form: one member or item
// a line, `indent` blanks per level, ": " after a key, empty containers as "{}" and "[]".
struct Layout {
  int indent = -1;
  int depth = 0;

  void open_line(std::string& out) const {
    if (indent < 0) return;
    out += '\n';
    // With indent 2 at depth 3 this adds six blanks; with indent 0 the line break alone remains.
    out.append(static_cast<std::size_t>(indent * depth), ' ');
  }
};

// json and ordered_json are distinct types that share one value_t enum, so the same cases serve
// both.
template <class Json>
void append_value(std::string& out, const Json& value, Layout layout = {}) {
  switch (value.type()) {
    case nlohmann::json::value_t::object: {
      if (value.empty()) {
        out += "{}";
        return;
      }
      out += '{';
      Layout inner{layout.indent, layout.depth + 1};
      bool first = true;
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out += ',';
        first = false;
        inner.open_line(out);
        append_json_string(out, it.key());
        out += layout.indent < 0 ? ":" : ": ";
        append_value(out, it.value(), inner);
      }
      // The closing bracket uses the outer layout, one level left of the members.
      layout.open_line(out);
      out += '}';
      return;
    }
    case nlohmann::json::value_t::array: {
      if (value.empty()) {
        out += "[]";
        return;
      }
      out += '[';
      Layout inner{layout.indent, layout.depth + 1};
      bool first = true;
      for (const auto& item : value) {
        if (!first) out += ',';
        first = false;
        inner.open_line(out);
        append_value(out, item, inner);
      }
      layout.open_line(out);
      out += ']';
      return;
    }
    case nlohmann::json::value_t::string:
      append_json_string(out, value.template get_ref<const typename Json::string_t&>());
      return;
    default:  // null, booleans, numbers (and binary) hold no text
      out += value.dump();
  }
}

}  // namespace

void append_json_string(std::string& out, std::string_view bytes) {
  out += '"';
  // Start of the run not copied yet; well-formed text only moves i and is appended in one piece
  // before the next escape.
  size_t plain_from = 0;
  size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      if (const size_t n = utf8_sequence_length(bytes.substr(i))) {
        i += n;
        continue;
      }
    }
    out.append(bytes, plain_from, i - plain_from);
    if (c >= 0x80) {
      out += "\\udc";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      append_control(out, c);
    }
    plain_from = ++i;
  }
  // After a final escape plain_from equals the size, and append adds nothing.
  out.append(bytes, plain_from, std::string_view::npos);
  out += '"';
}

std::string json_text(const nlohmann::json& value) {
  std::string out;
  append_value(out, value);
  return out;
}

std::string json_text(const nlohmann::ordered_json& value) {
  std::string out;
  append_value(out, value);
  return out;
}

std::string json_text_indented(const nlohmann::ordered_json& value, int indent) {
  std::string out;
  // A negative indent would select the compact form, so it is raised to 0, which still breaks
  // lines.
  append_value(out, value, Layout{indent < 0 ? 0 : indent, 0});
  return out;
}

}  // namespace tandemix
