#include "remote/rclone_env.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "platform/program_paths.h"
#include "platform/text.h"
#include "remote/known_hosts.h"

namespace tandemix::remote {
namespace {

constexpr std::string_view kRemoteName = "TANDEMIX";

std::string trim_slashes(std::string_view text, bool leading, bool trailing) {
  while (leading && !text.empty() && text.front() == '/') text.remove_prefix(1);
  while (trailing && !text.empty() && text.back() == '/') text.remove_suffix(1);
  return std::string(text);
}

// The server address of a WebDAV drive, always over HTTPS.
std::string webdav_url(const RemoteSpec& spec) {
  std::string host = trim_slashes(trim_white_space(spec.host), false, true);
  if (spec.port && *spec.port != 443) host += ":" + std::to_string(*spec.port);
  const std::string base = trim_slashes(trim_white_space(spec.base_path), true, true);
  return base.empty() ? "https://" + host : "https://" + host + "/" + base;
}

}  // namespace

Result<std::string> find_rclone_binary() {
  Result<std::string> path = program_path(Program::Rclone);
  struct stat st {};
  if (!path || stat(path.value().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return IoError::own(IoErrorKind::NotFound, "err.remote.rcloneMissing");
  }
  return path.value();
}

std::string rclone_config_env_name(std::string_view key) {
  std::string name = "RCLONE_CONFIG_" + std::string(kRemoteName) + "_" + std::string(key);
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return name;
}

EnvPairs build_remote_rclone_env(const RemoteSpec& spec, const std::string& obscured_password) {
  const std::string port = std::to_string(effective_port(spec));
  EnvPairs settings;
  const auto set = [&](std::string_view key, std::string value) {
    settings.emplace_back(rclone_config_env_name(key), std::move(value));
  };
  // Every protocol but WebDAV names the server by host and port.
  const auto server = [&](std::string_view type) {
    set("type", std::string(type));
    set("host", spec.host);
    set("user", spec.username);
    set("pass", obscured_password);
    set("port", port);
  };
  switch (spec.protocol) {
    case RemoteProtocol::Sftp:
      server("sftp");
      set("set_modtime", "false");
      // Without a file rclone accepts any host key. A path that can never exist makes it refuse
      // every key when the program's own file cannot be had.
      set("known_hosts_file", known_hosts_file().value_or("/dev/null/known_hosts"));
      break;
    case RemoteProtocol::Ftp:
    case RemoteProtocol::FtpsExplicit:
    case RemoteProtocol::FtpsImplicit:
      server("ftp");
      if (spec.protocol == RemoteProtocol::FtpsExplicit) set("explicit_tls", "true");
      if (spec.protocol == RemoteProtocol::FtpsImplicit) set("tls", "true");
      // Servers that demand the control connection's TLS session on each data connection
      // (vsftpd's default) refuse rclone's TLS 1.3 resumption, so every listing failed.
      if (spec.protocol != RemoteProtocol::Ftp) set("disable_tls13", "true");
      break;
    case RemoteProtocol::Smb: {
      server("smb");
      const std::string_view domain = trim_white_space(spec.domain);
      if (!domain.empty()) set("domain", std::string(domain));
      // rclone's own set without the two rules that turn "." into a full-width dot: for a file
      // at the share's top it makes the folder "." first, and would leave a folder "．" there.
      set("encoding", "Slash,LtGt,DoubleQuote,Colon,Question,Asterisk,Pipe,BackSlash,Ctl,RightSpace,InvalidUtf8");
      break;
    }
    case RemoteProtocol::Webdav: {
      set("type", "webdav");
      set("url", webdav_url(spec));
      set("user", spec.username);
      set("pass", obscured_password);
      const std::string_view vendor = trim_white_space(spec.vendor);
      set("vendor", vendor.empty() ? "other" : std::string(vendor));
      break;
    }
  }
  return settings;
}

ChildRequest rclone_request(const std::string& rclone, std::vector<std::string> args, const EnvPairs& own) {
  ChildRequest request;
  request.program = rclone;
  request.args = std::move(args);
  request.drop_inherited = [](std::string_view name) {
    return name.rfind("RCLONE_CONFIG_", 0) == 0 || name == "AWS_CA_BUNDLE";
  };
  // An empty path is rclone's in-memory configuration: no file is read or written.
  request.env.emplace_back("RCLONE_CONFIG", "");
  for (const auto& [name, value] : own) request.env.emplace_back(name, value);
  return request;
}

}  // namespace tandemix::remote
