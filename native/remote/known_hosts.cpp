#include "remote/known_hosts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/path_text.h"
#include "platform/child_process.h"
#include "platform/text.h"
#include "remote/drive_folders.h"

namespace tandemix::remote {

Result<std::string> known_hosts_file() {
  Result<std::string> dir = app_remote_dir();
  if (!dir) return dir.error();
  const std::string path = join_path(dir.value(), "known_hosts");
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return IoError::own(IoErrorKind::Other, "err.remote.noAppDir", path);
    fchmod(fd, 0600);  // best effort: the file works without it
    close(fd);
  }
  return path;
}

std::string known_hosts_host_pattern(std::string_view host, std::uint16_t port) {
  std::string_view bare = host;
  while (!bare.empty() && bare.front() == '[') bare.remove_prefix(1);
  while (!bare.empty() && bare.back() == ']') bare.remove_suffix(1);
  if (port == 22) return std::string(bare);
  return "[" + std::string(bare) + "]:" + std::to_string(port);
}

Result<bool> is_host_key_known(std::string_view host, std::uint16_t port) {
  Result<std::string> file = known_hosts_file();
  if (!file) return file.error();
  Result<ChildRequest> request =
      request_for(Program::SshKeygen, {"-F", known_hosts_host_pattern(host, port), "-f", file.value()});
  if (!request) return IoError::own(IoErrorKind::Other, "err.remote.keyscan");
  Result<ChildOutcome> lookup = run_child(std::move(request.value()));
  if (!lookup) return IoError::own(IoErrorKind::Other, "err.remote.keyscan");
  return !trim_white_space(lookup.value().out).empty();
}

}  // namespace tandemix::remote
