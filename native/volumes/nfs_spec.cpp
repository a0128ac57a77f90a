/*
 * Turns the JSON of a mount request into an NfsSpec, or into an error naming the key at fault.
 * Small readers each handle one key: an absent optional key leaves the field's default alone, and
 * a value of the wrong type becomes an error through one shared message builder. The choice tables
 * serve both to match a text and to list the accepted texts in the error. The record check runs
 * the same parse and keeps just its error text, so both entry points accept the same input.
 */
#include "volumes/nfs_spec.h"

#include <nlohmann/json.hpp>

#include "core/command_args.h"

namespace tandemix {

// The position of an entry is the enum's numeric value, so a new or moved entry needs the same
// change in the enum: "v41" stands at index 4, which is NfsVersion::V41.
const std::array<NfsChoice, 5> kNfsVersions{
    {{"auto", ""}, {"v2", "vers=2"}, {"v3", "vers=3"}, {"v4", "vers=4"}, {"v41", "vers=4.1"}}};
const std::array<NfsChoice, 5> kNfsSecurities{
    {{"auto", ""}, {"sys", "sec=sys"}, {"krb5", "sec=krb5"}, {"krb5i", "sec=krb5i"}, {"krb5p", "sec=krb5p"}}};
const std::array<NfsChoice, 3> kNfsTransports{{{"auto", ""}, {"tcp", "tcp"}, {"udp", "udp"}}};

namespace {

using nlohmann::json;

IoError problem(std::string_view key, const std::string& expected, const std::string& found) {
  return IoError::own(IoErrorKind::InvalidInput,
                      "NfsSpec key \"" + std::string(key) + "\": expected " + expected + ", found " + found);
}

// nullptr when the key is absent.
const json* find(const json& object, std::string_view key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// Writes `out` on success only. An absent key is an error just when `required` is set; a present
// null is not absent and fails as a non-string. An empty string passes, even for a required key.
std::optional<IoError> read_text(const json& object, std::string_view key, bool required, std::string& out) {
  const json* value = find(object, key);
  if (!value) {
    if (required) return problem(key, "a string", "no value");
    return std::nullopt;
  }
  if (!value->is_string()) return problem(key, "a string", describe_json_value(*value));
  out = value->get<std::string>();
  return std::nullopt;
}

std::optional<IoError> read_flag(const json& object, std::string_view key, bool& out) {
  const json* value = find(object, key);
  if (!value) return std::nullopt;
  if (!value->is_boolean()) return problem(key, "a boolean", describe_json_value(*value));
  out = value->get<bool>();
  return std::nullopt;
}

// Compares the text exactly, case included, and falls through to one shared error both for a
// non-string and for an unknown string.
template <class Enum, size_t N>
std::optional<IoError> read_choice(const json& object, std::string_view key, const std::array<NfsChoice, N>& list,
                                   Enum& out) {
  const json* value = find(object, key);
  if (!value) return std::nullopt;
  if (value->is_string()) {
    for (size_t i = 0; i < N; ++i) {
      if (value->get_ref<const std::string&>() == list[i].json) {
        // The index becomes the enum: "v3" matches at i = 2, and NfsVersion::V3 is 2.
        out = static_cast<Enum>(i);
        return std::nullopt;
      }
    }
  }
  std::string expected = "one of";
  for (size_t i = 0; i < N; ++i) expected += (i ? ", \"" : " \"") + std::string(list[i].json) + "\"";
  return problem(key, expected, describe_json_value(*value));
}

}  // namespace

Result<NfsSpec> read_nfs_spec_json(const json& value) {
  // Has to come first: looking up a key in a non-object finds nothing, so an array would otherwise
  // be reported as lacking its host.
  if (auto not_object = expect_object(value, "NfsSpec")) return IoError::own(IoErrorKind::InvalidInput, *not_object);
  NfsSpec spec;
  // The braced list is evaluated in full, left to right, before the loop body starts. With several
  // bad keys the first in this order is reported: a missing host wins over a bad version. Fields
  // filled by then are dropped with the local spec.
  for (auto failed : {read_text(value, "host", true, spec.host), read_text(value, "path", true, spec.path),
                      read_choice(value, "version", kNfsVersions, spec.version),
                      read_choice(value, "security", kNfsSecurities, spec.security),
                      read_text(value, "realm", false, spec.realm),
                      read_choice(value, "transport", kNfsTransports, spec.transport),
                      read_flag(value, "noLocks", spec.no_locks), read_text(value, "label", false, spec.label),
                      read_flag(value, "allowInsecure", spec.allow_insecure)}) {
    if (failed) return *failed;
  }
  return spec;
}

std::optional<std::string> read_nfs_spec_record(const nlohmann::json& value) {
  Result<NfsSpec> spec = read_nfs_spec_json(value);
  if (spec) return std::nullopt;
  return spec.error().text();
}

}  // namespace tandemix
