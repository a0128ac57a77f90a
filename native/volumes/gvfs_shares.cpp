#include "volumes/gvfs_shares.h"

#include <cstdlib>
#include <map>

#include "core/path_functions.h"
#include "volumes/webdav_text.h"

namespace tandemix::volumes {
namespace {

// "type:key=value,key=value"; values percent-encoded. None for any other shape.
struct MountSpec {
  std::string type;
  std::map<std::string, std::string, std::less<>> items;

  std::string value(std::string_view key) const {
    auto it = items.find(key);
    return it == items.end() ? std::string() : it->second;
  }
};

bool is_spec_type_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

std::optional<MountSpec> parse_mount_spec(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  MountSpec spec{std::string(text.substr(0, colon)), {}};
  for (char c : spec.type) {
    if (!is_spec_type_char(c)) return std::nullopt;
  }
  std::string_view rest = text.substr(colon + 1);
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    const std::string_view item = rest.substr(0, comma);
    const auto eq = item.find('=');
    if (eq == std::string_view::npos || eq == 0) return std::nullopt;
    spec.items.insert_or_assign(std::string(item.substr(0, eq)), percent_decode(item.substr(eq + 1)));
    if (comma == std::string_view::npos) break;
    rest = rest.substr(comma + 1);
  }
  return spec;
}

// The bytes with those that a URL path may not hold as they are percent-encoded, as a URL
// parser writes them, so that the address equals the parsed form of the same address.
std::string escape_path(std::string_view text) {
  static constexpr std::string_view kEscaped = " \"#<>?`{}";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x20 || c >= 0x7F || kEscaped.find(static_cast<char>(c)) != std::string_view::npos) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// host[:port]: an IPv6 address in brackets, the scheme's default port left out as a URL parser
// leaves it out.
std::string authority(const MountSpec& spec, std::string_view host_key, std::string_view default_port) {
  std::string host = spec.value(host_key);
  if (host.find(':') != std::string::npos && host.front() != '[') host = "[" + host + "]";
  const std::string port = spec.value("port");
  return port.empty() || port == default_port ? host : host + ":" + port;
}

// "/" followed by the path without its leading "/".
std::string path_part(std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  return "/" + escape_path(path);
}

}  // namespace

std::optional<GvfsShare> parse_gvfs_share(std::string_view folder_name) {
  const std::optional<MountSpec> spec = parse_mount_spec(folder_name);
  if (!spec) return std::nullopt;
  const std::string& type = spec->type;
  if (type == "dav" || type == "ftp" || type == "ftps" || type == "nfs") {
    if (spec->value("host").empty()) return std::nullopt;
    const std::string name = authority(*spec, "host", "");
    if (type == "dav") {
      const bool ssl = spec->value("ssl") == "true";
      const std::string where = authority(*spec, "host", ssl ? "443" : "80");
      return GvfsShare{"webdav", (ssl ? "https://" : "http://") + where + path_part(spec->value("prefix")),
                       name};
    }
    if (type == "nfs") {
      const std::string volume = spec->value("volume");
      return GvfsShare{"nfs", "nfs://" + name + path_part(volume.empty() ? spec->value("prefix") : volume),
                       name};
    }
    return GvfsShare{"ftp", type + "://" + authority(*spec, "host", type == "ftp" ? "21" : "") + "/", name};
  }
  if (type == "smb-share") {
    const std::string share = spec->value("share");
    if (spec->value("server").empty() || share.empty()) return std::nullopt;
    return GvfsShare{"smbfs", "smb://" + authority(*spec, "server", "") + "/" + escape_path(share), share};
  }
  if (type == "afp-volume") {
    const std::string volume = spec->value("volume");
    if (spec->value("host").empty() || volume.empty()) return std::nullopt;
    return GvfsShare{"afpfs", "afp://" + authority(*spec, "host", "") + "/" + escape_path(volume), volume};
  }
  // sftp, mtp, archive and the rest: shown by their host or name, never network.
  std::string name = spec->value("host");
  if (name.empty()) name = std::string(folder_name);
  return GvfsShare{type, "", name};
}

std::optional<std::string> gvfs_share_name(std::string_view folder_name) {
  std::optional<GvfsShare> share = parse_gvfs_share(folder_name);
  if (!share) return std::nullopt;
  return std::move(share->name);
}

// GLib's user runtime folder, where GVfs mounts: XDG_RUNTIME_DIR, else the user's cache folder.
std::string gvfs_folder() {
  for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME"}) {
    const char* value = std::getenv(name);
    if (value && *value) return std::string(value) + "/gvfs";
  }
  return user_home_dir().value_or("") + "/.cache/gvfs";
}

}  // namespace tandemix::volumes
