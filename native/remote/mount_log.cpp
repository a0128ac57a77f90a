#include "remote/mount_log.h"

#include <fcntl.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/text.h"

namespace tandemix::remote {

Result<int> open_mount_log(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return IoError::own(IoErrorKind::Other, "err.remote.mountFailed", path);
  return fd;
}

std::string read_mount_log(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::stringstream text;
  text << in.rdbuf();
  return is_valid_utf8(text.str()) ? text.str() : std::string();
}

std::string classify_sshfs_log(std::string_view log) {
  std::string text(log);
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const auto has = [&](std::string_view phrase) { return text.find(phrase) != std::string::npos; };
  if (has("no ") && has("host key is known")) return "err.remote.hostKeyUnknown";
  if (has("remote host identification has changed")) return "err.remote.hostKeyChanged";
  if (has("host key verification failed")) return "err.remote.hostKeyUnknown";
  if (has("permission denied") || has("authentication failed")) return "err.remote.auth";
  if (has("no such file") || has("not a directory")) return "err.remote.path";
  if (has("could not resolve hostname") || has("connection refused") || has("operation timed out") ||
      has("connection timed out")) {
    return "err.remote.unreachable";
  }
  return "err.remote.mountFailed";
}

}  // namespace tandemix::remote
