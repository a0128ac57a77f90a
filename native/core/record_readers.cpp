#include "core/record_readers.h"

#include <initializer_list>
#include <string>

#include "core/command_args.h"

namespace tandemix::records {

using nlohmann::json;

namespace {

enum class Field { Text, Boolean, Object };

const char* field_expectation(Field field) {
  switch (field) {
    case Field::Text:
      return "a string";
    case Field::Boolean:
      return "a boolean";
    case Field::Object:
      return "an object";
  }
  return "?";
}

bool field_fits(Field field, const json& value) {
  switch (field) {
    case Field::Text:
      return value.is_string();
    case Field::Boolean:
      return value.is_boolean();
    case Field::Object:
      return value.is_object();
  }
  return false;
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
             field_expectation(field.type) + ", found no value";
    }
    if (!field_fits(field.type, *it)) {
      return std::string(record) + " key \"" + field.key + "\": expected " +
             field_expectation(field.type) + ", found " + describe_json_value(*it);
    }
  }
  return std::nullopt;
}

constexpr FieldSpec kJobItemFields[] = {{"src", Field::Text}, {"dst", Field::Text},
                                        {"overwrite", Field::Boolean}};

}  // namespace

// An object with src, dst and overwrite, or an array of those three values in that order.
std::optional<std::string> read_job_item(const json& value) {
  if (!value.is_array()) {
    return read_fields(value, "JobItem", {kJobItemFields[0], kJobItemFields[1], kJobItemFields[2]});
  }
  if (value.size() != 3) {
    return "expected a JobItem array of 3 values, found an array of " +
           std::to_string(value.size());
  }
  for (std::size_t i = 0; i < 3; ++i) {
    if (!field_fits(kJobItemFields[i].type, value[i])) {
      return std::string("JobItem value ") + std::to_string(i) + " (" + kJobItemFields[i].key +
             "): expected " + field_expectation(kJobItemFields[i].type) + ", found " +
             describe_json_value(value[i]);
    }
  }
  return std::nullopt;
}

// The profile is only checked as an object until its own record has a reader.
std::optional<std::string> read_object_storage_transfer_request(const json& value) {
  return read_fields(value, "ObjectStorageTransferRequest",
                     {{"profile", Field::Object},
                      {"mountPath", Field::Text},
                      {"sourceIsObjectStorage", Field::Boolean}});
}

std::optional<std::string> read_nfs_spec(const json& value) {
  return expect_object(value, "NfsSpec");
}

std::optional<std::string> read_object_storage_delete_request(const json& value) {
  return expect_object(value, "ObjectStorageDeleteRequest");
}

std::optional<std::string> read_remote_storage_delete_request(const json& value) {
  return expect_object(value, "RemoteStorageDeleteRequest");
}

std::optional<std::string> read_remote_spec(const json& value) {
  return expect_object(value, "RemoteSpec");
}

std::optional<std::string> read_object_storage_profile(const json& value) {
  return expect_object(value, "ObjectStorageProfile");
}

std::optional<std::string> read_favorite(const json& value) {
  return expect_object(value, "Favorite");
}

std::optional<std::string> read_undo_delete_item(const json& value) {
  return expect_object(value, "UndoDeleteItem");
}

}  // namespace tandemix::records
