#include "core/record_readers.h"

#include <initializer_list>
#include <string>

#include "core/command_args.h"
#include "core/path_functions.h"
#include "core/path_text.h"
#include "platform/text.h"

namespace tandemix::records {

using nlohmann::json;

namespace {

// Path: a string holding the text form of a path's bytes (platform/text.h), without NUL, empty or
// absolute once "~" is expanded (a relative one would name a place in the process's working folder).
// StoredPath: the same, relative too: a kept list is not refused for one old entry; the entry is
// refused where it is used.
// Bytes: a string holding the text form of any bytes (a name shown beside a path).
enum class Field { Text, Path, StoredPath, Bytes, Boolean, Object };

const char* type_expectation(Field field) {
  switch (field) {
    case Field::Text:
    case Field::Path:
    case Field::StoredPath:
    case Field::Bytes:
      return "a string";
    case Field::Boolean:
      return "a boolean";
    case Field::Object:
      return "an object";
  }
  return "?";
}

// What the value should have been, or none when it fits.
std::optional<std::string> field_problem(Field field, const json& value) {
  switch (field) {
    case Field::Text:
      if (value.is_string()) return std::nullopt;
      break;
    case Field::Path:
    case Field::StoredPath:
      if (!value.is_string()) break;
      if (const auto bytes = text_to_bytes(value.get_ref<const std::string&>()); bytes && !has_nul_byte(*bytes)) {
        if (field == Field::StoredPath || bytes->empty() || is_absolute_path(expand_tilde(*bytes))) {
          return std::nullopt;
        }
        return std::string("an absolute path");
      }
      return std::string("the text form of a path without NUL");
    case Field::Bytes:
      if (!value.is_string()) break;
      if (text_to_bytes(value.get_ref<const std::string&>())) return std::nullopt;
      return std::string("the text form of bytes");
    case Field::Boolean:
      if (value.is_boolean()) return std::nullopt;
      break;
    case Field::Object:
      if (value.is_object()) return std::nullopt;
      break;
  }
  return std::string(type_expectation(field));
}

struct FieldSpec {
  const char* key;
  Field type;
};

// Checks the required keys of a record object in order; other keys are ignored.
std::optional<std::string> read_fields(const json& value, const char* record,
                                       std::initializer_list<FieldSpec> fields) {
  if (auto problem = expect_object(value, record)) return problem;
  for (const FieldSpec& field : fields) {
    auto it = value.find(field.key);
    if (it == value.end()) {
      return std::string(record) + " key \"" + field.key + "\": expected " +
             type_expectation(field.type) + ", found no value";
    }
    if (const auto expected = field_problem(field.type, *it)) {
      return std::string(record) + " key \"" + field.key + "\": expected " + *expected + ", found " +
             describe_json_value(*it);
    }
  }
  return std::nullopt;
}

// A record of three fields, sent as an object with those keys (others ignored) or as an array
// of exactly their three values in order.
std::optional<std::string> read_object_or_triple(const json& value, const char* record,
                                                 const FieldSpec (&fields)[3]) {
  if (!value.is_array()) return read_fields(value, record, {fields[0], fields[1], fields[2]});
  if (value.size() != 3) {
    return std::string("expected a ") + record + " array of 3 values, found an array of " +
           std::to_string(value.size());
  }
  for (std::size_t i = 0; i < 3; ++i) {
    if (const auto expected = field_problem(fields[i].type, value[i])) {
      return std::string(record) + " value " + std::to_string(i) + " (" + fields[i].key +
             "): expected " + *expected + ", found " + describe_json_value(value[i]);
    }
  }
  return std::nullopt;
}

constexpr FieldSpec kJobItemFields[] = {{"src", Field::Path}, {"dst", Field::Path},
                                        {"overwrite", Field::Boolean}};

// Name and icon are shown, the path is opened; each keeps the bytes it stands for.
constexpr FieldSpec kFavoriteFields[] = {{"name", Field::Bytes}, {"icon", Field::Bytes},
                                         {"path", Field::StoredPath}};

}  // namespace

// An object with src, dst and overwrite, or an array of those three values in that order.
std::optional<std::string> read_job_item(const json& value) {
  return read_object_or_triple(value, "JobItem", kJobItemFields);
}

// The fields around the profile; the profile itself is read by the remote room's reader.
std::optional<std::string> read_object_storage_transfer_request(const json& value) {
  return read_fields(value, "ObjectStorageTransferRequest",
                     {{"profile", Field::Object},
                      {"mountPath", Field::Path},
                      {"sourceIsObjectStorage", Field::Boolean}});
}

// An object with name, icon and path, or an array of those three texts in that order.
std::optional<std::string> read_favorite(const json& value) {
  return read_object_or_triple(value, "Favorite", kFavoriteFields);
}

// Both keys hold paths in the text form of their bytes (platform/text.h); other keys are ignored.
std::optional<std::string> read_undo_delete_item(const json& value) {
  return read_fields(value, "UndoDeleteItem", {{"original", Field::Path}, {"staged", Field::Path}});
}

}  // namespace tandemix::records
