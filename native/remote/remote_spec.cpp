/*
 * Converts a server description between JSON and RemoteSpec and derives its port and descriptor.
 * The protocol facts come from one table, kProtocols, which the small getters index and the reader
 * searches by name. The reader stops at the first problem, in the order object, duplicate keys,
 * protocol, texts, port. It checks form only: an empty host or port 0 is read without complaint,
 * and validate_remote_spec refuses those.
 */
#include "remote/remote_spec.h"

#include <array>

#include <nlohmann/json.hpp>

#include "core/command_args.h"
#include "platform/json_read.h"

namespace tandemix::remote {
namespace {

using nlohmann::json;

struct ProtocolInfo {
  RemoteProtocol protocol;
  std::string_view json_name;
  std::string_view scheme;
  std::uint16_t port;
};

// One row per enumerator, in the enum's order, because info() uses the enumerator's value as the
// index; a row out of place would give a protocol another one's name and port.
constexpr std::array<ProtocolInfo, 6> kProtocols{{
    {RemoteProtocol::Sftp, "sftp", "sftp", 22},
    {RemoteProtocol::Ftp, "ftp", "ftp", 21},
    {RemoteProtocol::FtpsExplicit, "ftpsExplicit", "ftps", 21},
    {RemoteProtocol::FtpsImplicit, "ftpsImplicit", "ftps", 990},
    {RemoteProtocol::Smb, "smb", "smb", 445},
    {RemoteProtocol::Webdav, "webdav", "webdav", 443},
}};

const ProtocolInfo& info(RemoteProtocol protocol) {
  return kProtocols[static_cast<size_t>(protocol)];
}

IoError problem(std::string text) { return IoError::own(IoErrorKind::InvalidInput, std::move(text)); }

std::string field(std::string_view key) { return "`" + std::string(key) + "`"; }

// A text field: required ones must be present; optional ones default to the empty text.
std::optional<IoError> read_text(const json& object, std::string_view key, bool required,
                                 std::string& out) {
  const auto it = object.find(key);
  if (it == object.end()) {
    if (required) return problem("missing field " + field(key));
    return std::nullopt;
  }
  // A null is refused as well: an optional text may be left out, but not set to null.
  if (!it->is_string()) {
    return problem(field(key) + ": expected a string, found " + describe_json_value(*it));
  }
  out = it->get<std::string>();
  return std::nullopt;
}

}  // namespace

// Ports compare as stored, so an SFTP spec without a port differs from one with port 22, though
// both have the same descriptor.
bool operator==(const RemoteSpec& a, const RemoteSpec& b) {
  return a.protocol == b.protocol && a.host == b.host && a.port == b.port &&
         a.username == b.username && a.path == b.path && a.label == b.label &&
         a.domain == b.domain && a.base_path == b.base_path && a.vendor == b.vendor;
}

std::string_view protocol_json_name(RemoteProtocol protocol) { return info(protocol).json_name; }

std::string_view protocol_scheme(RemoteProtocol protocol) { return info(protocol).scheme; }

std::uint16_t default_remote_port(RemoteProtocol protocol) { return info(protocol).port; }

std::uint16_t effective_port(const RemoteSpec& spec) {
  return spec.port.value_or(default_remote_port(spec.protocol));
}

// Explicit FTPS on port 990 and implicit FTPS without a port share both scheme and port, so the
// descriptor does not tell these two modes apart.
std::string remote_descriptor(const RemoteSpec& spec) {
  return std::string(protocol_scheme(spec.protocol)) + "://" + spec.username + "@" + spec.host +
         ":" + std::to_string(effective_port(spec));
}

Result<RemoteSpec> deserialize_remote_spec(const json& value) {
  if (auto not_object = expect_object(value, "RemoteSpec")) return problem(*not_object);
  // Covers unknown keys too, which are otherwise ignored.
  for (const auto& [key, item] : value.items()) {
    if (is_duplicate_key(item)) return problem("duplicate field " + field(key));
  }
  RemoteSpec spec;
  const auto protocol = value.find("protocol");
  if (protocol == value.end()) return problem("missing field `protocol`");
  bool known = false;
  for (const auto& p : kProtocols) {
    // The is_string test must come first, because get_ref throws on a value of another type.
    if (protocol->is_string() && protocol->get_ref<const std::string&>() == p.json_name) {
      spec.protocol = p.protocol;
      known = true;
    }
  }
  if (!known) {
    return problem(
        "`protocol`: expected one of \"sftp\", \"ftp\", \"ftpsExplicit\", \"ftpsImplicit\", "
        "\"smb\", \"webdav\", found " + describe_json_value(*protocol));
  }
  const struct {
    std::string_view key;
    bool required;
    std::string* out;
  } texts[] = {{"host", true, &spec.host},         {"username", true, &spec.username},
               {"path", false, &spec.path},        {"label", false, &spec.label},
               {"domain", false, &spec.domain},    {"basePath", false, &spec.base_path},
               {"vendor", false, &spec.vendor}};
  // The order of the rows decides what is reported first: with host and username both missing, the
  // problem names host.
  for (const auto& t : texts) {
    if (auto failed = read_text(value, t.key, t.required, *t.out)) return *failed;
  }
  const auto port = value.find("port");
  if (port != value.end() && !port->is_null()) {
    // is_number_integer also holds for unsigned values, so 65536 fails the first test and then the
    // second. An unsigned number beyond the signed range turns negative in the conversion and
    // fails too; 22.5 is a float and matches neither.
    const bool fits = (port->is_number_unsigned() && port->get<std::uint64_t>() <= 65535) ||
                      (port->is_number_integer() && port->get<std::int64_t>() >= 0 &&
                       port->get<std::int64_t>() <= 65535);
    if (!fits) {
      return problem("`port`: expected an unsigned 16-bit integer or null, found " +
                     describe_json_value(*port));
    }
    spec.port = static_cast<std::uint16_t>(port->get<std::int64_t>());
  }
  return spec;
}

std::optional<std::string> read_remote_spec(const json& value) {
  auto spec = deserialize_remote_spec(value);
  // The sense is turned round here: no value means that the spec could be read.
  if (spec) return std::nullopt;
  return spec.error().text();
}

json remote_spec_json(const RemoteSpec& spec) {
  // Uses the reader's key names, so deserialize_remote_spec gives back an equal spec.
  return json{{"protocol", protocol_json_name(spec.protocol)},
              {"host", spec.host},
              {"port", spec.port ? json(*spec.port) : json(nullptr)},
              {"username", spec.username},
              {"path", spec.path},
              {"label", spec.label},
              {"domain", spec.domain},
              {"basePath", spec.base_path},
              {"vendor", spec.vendor}};
}

}  // namespace tandemix::remote
