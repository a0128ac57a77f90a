#pragma once
// The request for mounting an NFS export, as the page sends it, with its three choice lists.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/io_error.h"

namespace tandemix {

enum class NfsVersion : std::uint8_t { Auto, V2, V3, V4, V41 };
enum class NfsSecurity : std::uint8_t { Auto, Sys, Krb5, Krb5i, Krb5p };
enum class NfsTransport : std::uint8_t { Auto, Tcp, Udp };

struct NfsSpec {
  std::string host;  // a name or an IP address; IPv6 bare or in brackets
  std::string path;  // the exported path on the server
  NfsVersion version = NfsVersion::Auto;
  NfsSecurity security = NfsSecurity::Auto;
  std::string realm;  // empty: none
  NfsTransport transport = NfsTransport::Auto;
  bool no_locks = false;
  std::string label;  // empty: derived
  bool allow_insecure = false;
};

// One value of a choice list: its JSON text and the mount option it adds (empty for auto).
struct NfsChoice {
  std::string_view json;
  std::string_view option;
};

// The choice lists in their order, auto first; indexed by the enum's value.
extern const std::array<NfsChoice, 5> kNfsVersions;
extern const std::array<NfsChoice, 5> kNfsSecurities;
extern const std::array<NfsChoice, 3> kNfsTransports;

// The request from the JSON value of a command argument: keys case-sensitive, other keys
// ignored, every key but `host` and `path` optional. Fails (invalid input) with
// `NfsSpec key "<key>": expected <what>, found <value>`.
Result<NfsSpec> read_nfs_spec_json(const nlohmann::json& value);

// The command table's check of an NfsSpec argument: the problem found, or none.
std::optional<std::string> read_nfs_spec_record(const nlohmann::json& value);

}  // namespace tandemix
