/*
 * Turns the JSON form of an object-storage account into a profile, checks it and derives the
 * rclone settings from it. Reading is strict about types but not about meaning: it accepts blank
 * texts and any transfer count from 0 to 255, which the separate validation then narrows. Values
 * are stored as they came, so validation and the rclone settings each trim for themselves. The
 * settings builder and the container root do not validate, so a profile has to pass validation
 * before they are used. Nothing here keeps state between calls.
 */
#include "remote/object_storage_profile.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "core/command_args.h"
#include "platform/json_read.h"
#include "platform/text.h"
#include "remote/keychain.h"

namespace tandemix::remote {
namespace {

using nlohmann::json;

IoError problem(std::string text) { return IoError::own(IoErrorKind::InvalidInput, std::move(text)); }

std::string field(std::string_view key) { return "`" + std::string(key) + "`"; }

// Leaves the target untouched when the key is absent, so the default set in the struct stands. A
// null is present but no string, so it fails instead of counting as absent.
std::optional<IoError> read_text(const json& object, std::string_view key, bool required, std::string& out) {
  const auto it = object.find(key);
  if (it == object.end()) {
    return required ? std::optional<IoError>(problem("missing field " + field(key))) : std::nullopt;
  }
  if (!it->is_string()) return problem(field(key) + ": expected a string, found " + describe_json_value(*it));
  out = it->get<std::string>();
  return std::nullopt;
}

// A value out of a fixed list of texts, matched case-sensitively.
template <class Enum>
std::optional<IoError> read_variant(const json& object, std::string_view key,
                                    std::initializer_list<std::pair<std::string_view, Enum>> variants,
                                    Enum& out) {
  // As with texts, an absent key keeps the default already in the target.
  const auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  if (it->is_string()) {
    for (const auto& [text, value] : variants) {
      if (it->get_ref<const std::string&>() == text) {
        out = value;
        return std::nullopt;
      }
    }
  }
  // Reached by an unknown text and by a value of another type alike. The list is built as "s3",
  // "swift", with a comma before all but the first name.
  std::string names;
  for (const auto& [text, value] : variants) names += (names.empty() ? "\"" : ", \"") + std::string(text) + "\"";
  return problem(field(key) + ": unknown variant, expected one of " + names + ", found " + describe_json_value(*it));
}

// An absolute http or https address with a host; the scheme compared in lower case.
bool is_http_address(std::string_view url) {
  const size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0]))) return false;
  std::string scheme;
  for (char c : url.substr(0, colon)) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (scheme != "http" && scheme != "https") return false;
  // Blanks and control characters are refused anywhere in the address, so callers must trim it
  // first. Bytes above 0x7f pass.
  for (unsigned char c : url) {
    if (c <= 0x20 || c == 0x7f) return false;
  }
  std::string_view rest = url.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return false;
  rest.remove_prefix(2);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // User information is cut off before the port is looked for, since "user:pw@host" has a colon of
  // its own. The last "@" counts.
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority;
  // An IPv6 host has colons inside its brackets, so the port is sought only after the "]".
  // "[::1]:9000" gives the host "[::1]" and the rest ":9000".
  if (!host.empty() && host.front() == '[') {
    const size_t close = host.find(']');
    if (close == std::string_view::npos) return false;
    const std::string_view after = host.substr(close + 1);
    if (!after.empty() && after.front() != ':') return false;
    host = host.substr(0, close + 1);
    authority = after;
  } else {
    // From here on authority holds just the port with its colon, or nothing, as in the bracket
    // branch. "h:9000" is split into "h" and ":9000".
    const size_t port = host.find(':');
    authority = port == std::string_view::npos ? std::string_view() : host.substr(port);
    host = host.substr(0, port);
  }
  if (!authority.empty()) {
    const std::string_view port = authority.substr(1);
    if (!std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); })) return false;
  }
  return !host.empty() && host != "[]";
}

bool trimmed_empty(const std::string& text) { return trim_white_space(text).empty(); }

std::string trimmed(const std::string& text) { return std::string(trim_white_space(text)); }

// Trailing slashes go in either case, leading ones only on request. The result is a view into the
// caller's text, which must outlive it.
std::string_view without_outer_slashes(std::string_view text, bool leading) {
  while (leading && !text.empty() && text.front() == '/') text.remove_prefix(1);
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return text;
}

// The end may be npos, meaning the whole text; the second loop condition keeps the index in range.
void lower_ascii(std::string& text, size_t end) {
  for (size_t i = 0; i < end && i < text.size(); ++i) {
    text[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
  }
}

}  // namespace

std::string protocol_text(ObjectStorageProtocol protocol) {
  return protocol == ObjectStorageProtocol::S3 ? "s3" : "swift";
}

std::string object_storage_descriptor(const ObjectStorageProfile& profile) {
  return protocol_text(profile.protocol) + "://" + profile.id;
}

// The tests run in a fixed order that decides which problem is reported: no object, a repeated
// key, a missing required key, then wrong values.
Result<ObjectStorageProfile> deserialize_object_storage_profile(const json& value) {
  if (auto not_object = expect_object(value, "ObjectStorageProfile")) return problem(*not_object);
  // A key given twice arrives as a specially marked item. Looking for the marks first reports the
  // repetition itself, not a type error from the marked value.
  for (const auto& [key, item] : value.items()) {
    if (is_duplicate_key(item)) return problem("duplicate field " + field(key));
  }
  ObjectStorageProfile p;
  // The order of this list decides which missing key is named: {"protocol":"s3"} lacks three of
  // them and reports `id`.
  for (const char* key : {"id", "name", "protocol", "endpoint"}) {
    if (!value.contains(key)) return problem("missing field " + field(key));
  }
  const struct {
    std::string_view key;
    std::string* out;
  } texts[] = {{"id", &p.id},
               {"name", &p.name},
               {"endpoint", &p.endpoint},
               {"region", &p.region},
               {"container", &p.container},
               {"accessKey", &p.access_key},
               {"username", &p.username},
               {"swiftProject", &p.swift_project},
               {"swiftUserDomain", &p.swift_user_domain},
               {"swiftProjectDomain", &p.swift_project_domain},
               {"swiftIdentityPath", &p.swift_identity_path}};
  // None is passed as required, because the loop above has already made sure of the required keys.
  for (const auto& t : texts) {
    if (auto failed = read_text(value, t.key, false, *t.out)) return *failed;
  }
  if (auto failed = read_variant<ObjectStorageProtocol>(
          value, "protocol", {{"s3", ObjectStorageProtocol::S3}, {"swift", ObjectStorageProtocol::Swift}},
          p.protocol)) {
    return *failed;
  }
  if (auto failed = read_variant<SwiftAuthVersion>(
          value, "swiftAuthVersion", {{"v2", SwiftAuthVersion::V2}, {"v3", SwiftAuthVersion::V3}},
          p.swift_auth_version)) {
    return *failed;
  }
  if (const auto style = value.find("pathStyle"); style != value.end()) {
    if (!style->is_boolean()) return problem("`pathStyle`: expected a boolean, found " + describe_json_value(*style));
    p.path_style = style->get<bool>();
  }
  if (const auto n = value.find("parallelTransfers"); n != value.end()) {
    // The unsigned case is tested in its own type, since a number beyond the signed 64-bit range
    // would change its value when read as signed. 255 fits; 256, -1 and 1.0 do not, the last being
    // no integer.
    const bool fits = n->is_number_integer() && (n->is_number_unsigned() ? n->get<std::uint64_t>() <= 255
                                                                         : n->get<std::int64_t>() >= 0 &&
                                                                               n->get<std::int64_t>() <= 255);
    if (!fits) {
      return problem("`parallelTransfers`: expected an unsigned 8-bit integer, found " + describe_json_value(*n));
    }
    p.parallel_transfers = static_cast<std::uint8_t>(n->get<std::int64_t>());
  }
  return p;
}

// Turns the sense round: a successful read gives none, and the profile itself is dropped.
std::optional<std::string> read_object_storage_profile(const json& value) {
  auto profile = deserialize_object_storage_profile(value);
  if (profile) return std::nullopt;
  return profile.error().text();
}

// An ordered_json keeps keys in the order they are inserted, so the order of these lines is the
// order in the output.
nlohmann::ordered_json object_storage_profile_json(const ObjectStorageProfile& p) {
  nlohmann::ordered_json out;
  out["id"] = p.id;
  out["name"] = p.name;
  out["protocol"] = protocol_text(p.protocol);
  out["endpoint"] = p.endpoint;
  out["region"] = p.region;
  out["container"] = p.container;
  out["pathStyle"] = p.path_style;
  out["accessKey"] = p.access_key;
  out["username"] = p.username;
  out["swiftProject"] = p.swift_project;
  out["swiftUserDomain"] = p.swift_user_domain;
  out["swiftProjectDomain"] = p.swift_project_domain;
  out["swiftIdentityPath"] = p.swift_identity_path;
  out["swiftAuthVersion"] = p.swift_auth_version == SwiftAuthVersion::V2 ? "v2" : "v3";
  out["parallelTransfers"] = p.parallel_transfers;
  return out;
}

std::optional<std::string> validate_object_storage_profile(const ObjectStorageProfile& p) {
  if (!validate_profile_id(p.id) || trimmed_empty(p.name)) return "err.objectStorage.profile";
  // Trimmed for the test only; the profile keeps its blanks, and the rclone settings trim again.
  if (!is_http_address(trim_white_space(p.endpoint))) return "err.objectStorage.endpoint";
  if (p.container.find_first_of("\\\n\r") != std::string::npos) return "err.objectStorage.container";
  // Compares whole pieces between slashes, so "a/../b" is refused but "a..b" passes. On the last
  // piece slash is npos, and substr cuts the overlong count to the end of the text.
  for (size_t start = 0;;) {
    const size_t slash = p.container.find('/', start);
    if (std::string_view(p.container).substr(start, slash - start) == "..") return "err.objectStorage.container";
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  // The reader lets any 8-bit count through; just 1 and 4 are accepted here.
  if (p.parallel_transfers != 1 && p.parallel_transfers != 4) return "err.objectStorage.profile";
  if (p.protocol == ObjectStorageProtocol::Swift) {
    // The identity path is tested untrimmed, so " /identity/v3" with a leading blank fails. Swift
    // needs no region, unlike S3 below.
    if (trimmed_empty(p.username) || trimmed_empty(p.swift_project) || p.swift_identity_path.empty() ||
        p.swift_identity_path.front() != '/') {
      return "err.objectStorage.swiftCredentials";
    }
  } else if (trimmed_empty(p.access_key) || trimmed_empty(p.region)) {
    return "err.objectStorage.s3Credentials";
  }
  return std::nullopt;
}

EnvPairs build_object_storage_rclone_env(const ObjectStorageProfile& p, const std::string& secret) {
  EnvPairs env;
  // Appends in call order, so the sequence of the calls below is the sequence of the pairs. The
  // helper makes "type" into RCLONE_CONFIG_TANDEMIX_TYPE.
  const auto set = [&](std::string_view key, std::string value) {
    env.emplace_back(rclone_config_env_name(key), std::move(value));
  };
  if (p.protocol == ObjectStorageProtocol::S3) {
    set("type", "s3");
    set("provider", "Other");
    set("env_auth", "false");
    set("access_key_id", trimmed(p.access_key));
    set("secret_access_key", secret);
    set("region", trimmed(p.region));
    set("endpoint", trimmed(p.endpoint));
    set("force_path_style", p.path_style ? "true" : "false");
    return env;
  }
  const std::string base(without_outer_slashes(trim_white_space(p.endpoint), false));
  const std::string path = trimmed(p.swift_identity_path);
  const bool has_path = base.size() >= path.size() && base.compare(base.size() - path.size(), path.size(), path) == 0;
  set("type", "swift");
  set("env_auth", "false");
  set("user", trimmed(p.username));
  set("key", secret);
  set("auth", has_path ? base : base + path);
  set("tenant", trimmed(p.swift_project));
  set("domain", trimmed(p.swift_user_domain));
  set("tenant_domain", trimmed(p.swift_project_domain));
  set("region", trimmed(p.region));
  return env;
}

std::string object_storage_container_root(const ObjectStorageProfile& p) {
  std::string root(without_outer_slashes(p.container, true));
  // Only the bucket name is lower-cased, since object keys are case-sensitive: "/MyBucket/Photos/"
  // becomes "mybucket/Photos". With no slash left, find gives npos and the whole text is the
  // bucket. Swift containers keep their case.
  if (p.protocol == ObjectStorageProtocol::S3) lower_ascii(root, root.find('/'));
  return "TANDEMIX:" + root;
}

}  // namespace tandemix::remote
