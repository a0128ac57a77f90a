/*
 * Turns a call's JSON payload into checked, typed values and hands them out again. For one
 * declaration after another the reader finds the key, settles absent or null values, checks the
 * type, converts path text to bytes and stores the result with its declared type. The first
 * problem ends the reading and becomes the error text. The accessors then demand the type that was
 * stored, so they can convert without checking the content again, which holds only for values that
 * went through the reader.
 */
#include "core/command_args.h"

#include <limits>
#include <stdexcept>

#include "platform/json_read.h"
#include "platform/text.h"
#include "core/error_text.h"
#include "core/path_functions.h"
#include "core/path_text.h"

namespace tandemix {

namespace {

using nlohmann::json;

// Long strings are cut in messages: an argument error should name the value, not repeat a file.
constexpr std::size_t kQuotedStringLimit = 60;

// The limit counts bytes, and the cut moves back to the start of a character: if a two-byte
// character occupies bytes 59 and 60, the text is cut to 59 bytes. The ellipsis goes in front of
// the closing quote that dump() wrote.
std::string quoted(const std::string& s) {
  std::string cut = s;
  bool shortened = false;
  if (cut.size() > kQuotedStringLimit) {
    std::size_t end = kQuotedStringLimit;
    while (end > 0 && (static_cast<unsigned char>(cut[end]) & 0xC0) == 0x80) --end;  // whole chars
    cut.resize(end);
    shortened = true;
  }
  // The replace handler turns invalid UTF-8 into U+FFFD; with the default handler dump() would
  // throw while an error is being described.
  std::string out = json(cut).dump(-1, ' ', false, json::error_handler_t::replace);
  if (shortened) out.insert(out.size() - 1, "…");
  return out;
}

// The value's kind only, for arguments whose content must not appear in a message.
std::string describe_kind(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "a boolean";
    case json::value_t::string:
      return "a string";
    case json::value_t::array:
      return "an array";
    case json::value_t::object:
      return "an object";
    case json::value_t::binary:
      return "a key given twice";
    default:
      return "a number";
  }
}

// With secret set only the kind is named, as in "found a number"; otherwise the value follows, as
// in "found number 5".
std::string expected_found(std::string_view expected, const json& value, bool secret) {
  return "expected " + std::string(expected) + ", found " +
         (secret ? describe_kind(value) : describe_json_value(value));
}

bool fits_unsigned(const json& value, std::uint64_t max) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>() <= max;
  if (value.is_number_integer()) {  // a signed integer: only its non-negative values fit
    std::int64_t n = value.get<std::int64_t>();
    // The sign is tested before the cast, which would turn -1 into the largest 64-bit value.
    return n >= 0 && static_cast<std::uint64_t>(n) <= max;
  }
  return false;  // fractions (2.5, also 2.0), strings, booleans, ...
}

const char* unsigned_name(ArgType type) {
  switch (type) {
    case ArgType::U16:
    case ArgType::OptionalU16:
      return "an unsigned 16-bit integer";
    case ArgType::U32:
      return "an unsigned 32-bit integer";
    default:
      return "an unsigned 64-bit integer";
  }
}

// The default stands for the 64-bit types. A new width needs its own case here and in
// unsigned_name, or it would be checked and described as 64 bits.
std::uint64_t unsigned_max(ArgType type) {
  switch (type) {
    case ArgType::U16:
    case ArgType::OptionalU16:
      return std::numeric_limits<std::uint16_t>::max();
    case ArgType::U32:
      return std::numeric_limits<std::uint32_t>::max();
    default:
      return std::numeric_limits<std::uint64_t>::max();
  }
}

bool is_optional(ArgType type) {
  return type == ArgType::OptionalText || type == ArgType::OptionalU16 ||
         type == ArgType::OptionalU64 || type == ArgType::OptionalRecord ||
         type == ArgType::AnyJson;
}

// The declaration's own reader decides alone when there is one; without it, being an object is
// enough. An empty answer means the value fits.
std::optional<std::string> read_record(const ArgSpec& spec, const json& value) {
  if (spec.reader) return spec.reader(value);
  return expect_object(value, spec.record ? spec.record : "record");
}

// The problem with a present, non-null value (or a null for a required argument), or none.
std::optional<std::string> check_value(const ArgSpec& spec, const json& value) {
  // Comes before the switch because AnyJson accepts whatever reaches it, the marker for a repeated
  // key included.
  if (is_duplicate_key(value)) return "the key is given twice";
  switch (spec.type) {
    case ArgType::Text:
    case ArgType::OptionalText:
      if (value.is_string()) return std::nullopt;
      return expected_found("a string", value, spec.secret);
    case ArgType::Boolean:
      if (value.is_boolean()) return std::nullopt;
      return expected_found("a boolean", value, spec.secret);
    case ArgType::TextList:
      if (!value.is_array()) return expected_found("an array of strings", value, spec.secret);
      // Positions count from 0 and the first misfit ends the check: ["a", 5] gives "element 1:
      // expected a string, found number 5". An empty array passes.
      for (std::size_t i = 0; i < value.size(); ++i) {
        if (!value[i].is_string()) {
          return "element " + std::to_string(i) + ": " +
                 expected_found("a string", value[i], spec.secret);
        }
      }
      return std::nullopt;
    case ArgType::U16:
    case ArgType::U32:
    case ArgType::U64:
    case ArgType::OptionalU16:
    case ArgType::OptionalU64:
      if (fits_unsigned(value, unsigned_max(spec.type))) return std::nullopt;
      return expected_found(unsigned_name(spec.type), value, spec.secret);
    case ArgType::Record:
    case ArgType::OptionalRecord:
      return read_record(spec, value);
    case ArgType::RecordList: {
      std::string name = spec.record ? spec.record : "record";
      if (!value.is_array())
        return expected_found("an array of " + name + " objects", value, false);
      for (std::size_t i = 0; i < value.size(); ++i) {
        if (auto problem = read_record(spec, value[i])) {
          return "element " + std::to_string(i) + ": " + *problem;
        }
      }
      return std::nullopt;
    }
    case ArgType::AnyJson:
      return std::nullopt;
  }
  return std::nullopt;
}

std::string arg_error(std::string_view key, std::string_view command,
                      std::string_view description) {
  std::string out = "invalid args `";
  out.append(key).append("` for command `").append(command).append("`: ").append(description);
  return out;
}

// The bytes of a path argument, or the refusal's text.
bool read_path(const ArgSpec& spec, nlohmann::json& value, std::string& refusal) {
  // get_ref throws unless the value is a string, so check_value must have accepted it first. The
  // reference points into value and must not be used once value is overwritten below.
  const std::string& text = value.get_ref<const std::string&>();
  std::optional<std::string> bytes = text_to_bytes(text);
  if (!bytes || has_nul_byte(*bytes)) {
    // A path that stands for no bytes is quoted as it was read.
    refusal = path_error_text(bytes ? *bytes : text, nul_byte_error().text());
    return false;
  }
  // The empty path names no place; the bodies answer it in their own words.
  if (!spec.relative_ok && !bytes->empty() && !is_absolute_path(expand_tilde(*bytes))) {
    refusal = key_text(kKeyPathNotAbsolute, {*bytes});
    return false;
  }
  // From here the string holds raw bytes that need not be UTF-8, and dump() with its default
  // handler would throw on such a string.
  value = std::move(*bytes);
  return true;
}

// Turns the path strings of the value (a string, or an array of strings) into bytes.
bool read_paths(const ArgSpec& spec, nlohmann::json& value, std::string& refusal) {
  if (value.is_string()) return read_path(spec, value, refusal);
  for (json& item : value) {
    if (!read_path(spec, item, refusal)) return false;
  }
  return true;
}

}  // namespace

std::string describe_json_value(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return std::string("boolean ") + (value.get<bool>() ? "true" : "false");
    case json::value_t::string:
      return "string " + quoted(value.get_ref<const std::string&>());
    case json::value_t::array:
      return "an array";
    case json::value_t::object:
      return "an object";
    case json::value_t::binary:
      return "a key given twice";  // the reader's marker (platform/json_read.h)
    default:
      return "number " + value.dump();
  }
}

std::optional<std::string> expect_object(const json& value, std::string_view name) {
  if (value.is_object()) return std::nullopt;
  bool vowel =
      !name.empty() && std::string_view("AEIOUaeiou").find(name[0]) != std::string_view::npos;
  return expected_found((vowel ? "an " : "a ") + std::string(name) + " object", value, false);
}

// Keys of the payload that no declaration names are passed over without an error. On failure args
// may already hold the arguments read before, so ok() must be asked first.
ArgsReading read_command_args(std::string_view command, const std::vector<ArgSpec>& specs,
                              const json& payload) {
  ArgsReading out{CommandArgs(std::string(command)), {}};
  if (specs.empty()) return out;  // a command without arguments ignores the payload
  if (!payload.is_object()) {
    // There is a first declaration, since an empty table has returned above. The payload is
    // described by kind alone, which keeps its content, secret arguments included, out of the
    // message.
    const char* key = specs.front().key;
    std::string description = "command " + std::string(command) + " expected a value for key " +
                              key + ", but the arguments are " + describe_kind(payload) +
                              ", not an object";
    out.error = arg_error(key, command, description);
    return out;
  }
  for (const ArgSpec& spec : specs) {
    auto it = payload.find(spec.key);
    // For a required argument the two cases part again: an absent key is reported as missing,
    // while null goes on to check_value and gives, for Text, "expected a string, found null".
    bool none = it == payload.end() || it->is_null();
    if (none && is_optional(spec.type)) {
      // The null entry is needed: without it the accessor would find no such key and throw instead
      // of answering none.
      out.args.put(spec.key, spec.type, nullptr);
      continue;
    }
    if (it == payload.end()) {
      std::string description =
          "command " + std::string(command) + " missing required key " + spec.key;
      out.error = arg_error(spec.key, command, description);
      return out;
    }
    if (auto problem = check_value(spec, *it)) {
      out.error = arg_error(spec.key, command, *problem);
      return out;
    }
    json value = *it;
    if (spec.path && !read_paths(spec, value, out.error)) return out;
    out.args.put(spec.key, spec.type, std::move(value));
  }
  return out;
}

void CommandArgs::put(std::string key, ArgType type, json value) {
  values_[std::move(key)] = {type, std::move(value)};
}

// The type must match exactly, so text() on an OptionalText argument throws too. The reference
// points into the map and must not outlive this object.
const json& CommandArgs::value_of(std::string_view key, ArgType type) const {
  auto it = values_.find(key);
  if (it == values_.end() || it->second.first != type) {
    throw std::logic_error("command " + command_ + " has no argument " + std::string(key) +
                           " of the requested type");
  }
  return it->second.second;
}

std::string CommandArgs::text(std::string_view key) const {
  return value_of(key, ArgType::Text).get<std::string>();
}

std::optional<std::string> CommandArgs::optional_text(std::string_view key) const {
  const json& v = value_of(key, ArgType::OptionalText);
  if (v.is_null()) return std::nullopt;
  return v.get<std::string>();
}

bool CommandArgs::boolean(std::string_view key) const {
  return value_of(key, ArgType::Boolean).get<bool>();
}

std::vector<std::string> CommandArgs::text_list(std::string_view key) const {
  return value_of(key, ArgType::TextList).get<std::vector<std::string>>();
}

std::uint16_t CommandArgs::u16(std::string_view key) const {
  // The cast loses nothing for values from the reader, which refused those above 65535.
  return static_cast<std::uint16_t>(value_of(key, ArgType::U16).get<std::uint64_t>());
}

std::uint32_t CommandArgs::u32(std::string_view key) const {
  return static_cast<std::uint32_t>(value_of(key, ArgType::U32).get<std::uint64_t>());
}

std::uint64_t CommandArgs::u64(std::string_view key) const {
  return value_of(key, ArgType::U64).get<std::uint64_t>();
}

std::optional<std::uint16_t> CommandArgs::optional_u16(std::string_view key) const {
  const json& v = value_of(key, ArgType::OptionalU16);
  if (v.is_null()) return std::nullopt;
  return static_cast<std::uint16_t>(v.get<std::uint64_t>());
}

std::optional<std::uint64_t> CommandArgs::optional_u64(std::string_view key) const {
  const json& v = value_of(key, ArgType::OptionalU64);
  if (v.is_null()) return std::nullopt;
  return v.get<std::uint64_t>();
}

// Serves two declared types while value_of accepts one, so the list is looked up first. An
// OptionalRecord is not accepted here and throws.
const json& CommandArgs::record(std::string_view key) const {
  auto it = values_.find(key);
  if (it != values_.end() && it->second.first == ArgType::RecordList) return it->second.second;
  return value_of(key, ArgType::Record);
}

std::optional<json> CommandArgs::optional_record(std::string_view key) const {
  const json& v = value_of(key, ArgType::OptionalRecord);
  if (v.is_null()) return std::nullopt;
  // Answers a copy, unlike record(), so it stays valid after the arguments are gone.
  return v;
}

const json& CommandArgs::any(std::string_view key) const { return value_of(key, ArgType::AnyJson); }

}  // namespace tandemix
