#pragma once
// The arguments of one command: how each is declared in the command table, how a call's JSON
// object is read against those declarations, and the typed accessors a command body uses.

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tandemix {

enum class ArgType {
  Text,          // a string
  OptionalText,  // a string; absent or null is none
  Boolean,       // true or false
  TextList,      // an array of strings
  U16,           // non-negative whole numbers within the width; no fraction, no string
  U32,
  U64,
  OptionalU16,  // as above; absent or null is none
  OptionalU64,
  Record,          // an object in the form its reader checks
  RecordList,      // an array of such objects
  OptionalRecord,  // as Record; absent or null is none
  AnyJson,         // anything; absent or null is none
};

// Checks one value of a record form; answers the problem found, or none when the value fits.
// The problem reads like "expected a JobItem object, found string \"x\"".
using RecordReader = std::optional<std::string> (*)(const nlohmann::json& value);

// One argument of a command as the table declares it.
struct ArgSpec {
  const char* key;
  ArgType type;
  const char* record = nullptr;   // the record's name, for the record types
  RecordReader reader = nullptr;  // the record's reader, for the record types
  bool secret = false;            // a wrongly typed value is never quoted in the error
  bool path = false;              // Text or TextList holding paths: read as the bytes they stand for
  bool relative_ok = false;       // a path that may be relative (a link's target), not a place
};

// Builders that keep the table's rows short.
namespace arg {
constexpr ArgSpec text(const char* key) { return {key, ArgType::Text}; }
constexpr ArgSpec secret_text(const char* key) {
  return {key, ArgType::Text, nullptr, nullptr, true};
}
// A path (or list of paths): the page sends the text form of file-system bytes
// (platform/text.h), and the body gets the bytes.
constexpr ArgSpec path(const char* key) { return {key, ArgType::Text, nullptr, nullptr, false, true}; }
constexpr ArgSpec path_list(const char* key) {
  return {key, ArgType::TextList, nullptr, nullptr, false, true};
}
// What a link points to: stored as written, so "../x" stays relative; read as bytes all the same.
constexpr ArgSpec link_target(const char* key) {
  return {key, ArgType::Text, nullptr, nullptr, false, true, true};
}
constexpr ArgSpec optional_text(const char* key) { return {key, ArgType::OptionalText}; }
constexpr ArgSpec boolean(const char* key) { return {key, ArgType::Boolean}; }
constexpr ArgSpec text_list(const char* key) { return {key, ArgType::TextList}; }
constexpr ArgSpec u16(const char* key) { return {key, ArgType::U16}; }
constexpr ArgSpec u32(const char* key) { return {key, ArgType::U32}; }
constexpr ArgSpec u64(const char* key) { return {key, ArgType::U64}; }
constexpr ArgSpec optional_u16(const char* key) { return {key, ArgType::OptionalU16}; }
constexpr ArgSpec optional_u64(const char* key) { return {key, ArgType::OptionalU64}; }
constexpr ArgSpec record(const char* key, const char* name, RecordReader reader) {
  return {key, ArgType::Record, name, reader};
}
constexpr ArgSpec record_list(const char* key, const char* name, RecordReader reader) {
  return {key, ArgType::RecordList, name, reader};
}
constexpr ArgSpec optional_record(const char* key, const char* name, RecordReader reader) {
  return {key, ArgType::OptionalRecord, name, reader};
}
constexpr ArgSpec any_json(const char* key) { return {key, ArgType::AnyJson}; }
}  // namespace arg

// The arguments of one call, read and checked. Asking for a key the command does not declare,
// or with an accessor of another type, is a programming error and throws std::logic_error.
class CommandArgs {
 public:
  CommandArgs() = default;
  explicit CommandArgs(std::string command) : command_(std::move(command)) {}

  const std::string& command() const { return command_; }

  std::string text(std::string_view key) const;
  std::optional<std::string> optional_text(std::string_view key) const;
  bool boolean(std::string_view key) const;
  std::vector<std::string> text_list(std::string_view key) const;
  std::uint16_t u16(std::string_view key) const;
  std::uint32_t u32(std::string_view key) const;
  std::uint64_t u64(std::string_view key) const;
  std::optional<std::uint16_t> optional_u16(std::string_view key) const;
  std::optional<std::uint64_t> optional_u64(std::string_view key) const;
  // The record (object) or record list (array of objects) as sent; already shape-checked.
  const nlohmann::json& record(std::string_view key) const;
  std::optional<nlohmann::json> optional_record(std::string_view key) const;
  // The value as sent; null when it was absent.
  const nlohmann::json& any(std::string_view key) const;

  // Used by the reader: stores one read value (null stands for none).
  void put(std::string key, ArgType type, nlohmann::json value);

 private:
  const nlohmann::json& value_of(std::string_view key, ArgType type) const;
  std::string command_;
  std::map<std::string, std::pair<ArgType, nlohmann::json>, std::less<>> values_;
};

// The outcome of reading a call's arguments: the arguments, or the call's argument error text.
struct ArgsReading {
  CommandArgs args;
  std::string error;  // empty on success
  bool ok() const { return error.empty(); }
};

// Reads the payload against the declarations in their order; the first argument that cannot be
// read gives "invalid args `{key}` for command `{command}`: {description}". A path that holds a
// NUL byte, or that is no text form of bytes, is refused with "<path>: Pfad enthält ein
// Nullbyte" (the NUL shown as U+2400): no body ever sees a path the system would cut short, and
// no text stands for two files. A path that is not empty and not absolute once "~" is expanded
// (link targets aside) is refused with "err.path.notAbsolute"\x1f<path>: it would name a place relative to
// wherever the program happened to be started.
ArgsReading read_command_args(std::string_view command, const std::vector<ArgSpec>& specs,
                              const nlohmann::json& payload);

// "expected a {name} object, found ..." unless the value is an object. The reader of a record
// whose own reader is not written yet.
std::optional<std::string> expect_object(const nlohmann::json& value, std::string_view name);

// How a value is named in an argument error: `string "yes"`, `number 2.5`, `an array`, ...
std::string describe_json_value(const nlohmann::json& value);

}  // namespace tandemix
