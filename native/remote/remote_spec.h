#pragma once
// The description of a server that the program connects as a drive, as the page sends it, with
// the constants of each protocol and the descriptor that names a server everywhere.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/io_error.h"

namespace tandemix::remote {

enum class RemoteProtocol : std::uint8_t { Sftp, Ftp, FtpsExplicit, FtpsImplicit, Smb, Webdav };

struct RemoteSpec {
  RemoteProtocol protocol = RemoteProtocol::Sftp;
  std::string host;                 // a name or an IP address; IPv6 possibly in brackets
  std::optional<std::uint16_t> port;  // none: the protocol's default
  std::string username;
  std::string path;       // folder on the server; for SMB the share and a folder inside it
  std::string label;      // display name; blank: the host
  std::string domain;     // SMB only
  std::string base_path;  // WebDAV only: the path part of the server address
  std::string vendor;     // WebDAV only: the server kind for rclone; empty means "other"
};

bool operator==(const RemoteSpec& a, const RemoteSpec& b);

// The protocol's value in JSON ("sftp", "ftpsExplicit", ...).
std::string_view protocol_json_name(RemoteProtocol protocol);

// The scheme of the descriptor ("sftp", "ftp", "ftps", "smb", "webdav").
std::string_view protocol_scheme(RemoteProtocol protocol);

// 22, 21, 21, 990, 445, 443.
std::uint16_t default_remote_port(RemoteProtocol protocol);

// The given port, else the protocol's default.
std::uint16_t effective_port(const RemoteSpec& spec);

// "<scheme>://<user>@<host>:<port>", host and user exactly as stored.
std::string remote_descriptor(const RemoteSpec& spec);

// The record from the JSON value of a command argument. Keys in any order, unknown keys
// ignored; fails (invalid input) with the reader's description: "missing field `host`", a key
// given twice, a value of the wrong type, a protocol outside the list, a port beyond 65535.
Result<RemoteSpec> deserialize_remote_spec(const nlohmann::json& value);

// The reader the command table uses for a `RemoteSpec` argument: the problem, or none.
std::optional<std::string> read_remote_spec(const nlohmann::json& value);

// The record as the page sends it (every key present; `port` null when absent).
nlohmann::json remote_spec_json(const RemoteSpec& spec);

}  // namespace tandemix::remote
