/*
 * Uploads a file or folder with two child processes. The batch text is built and written first,
 * then a master ssh logs in and opens a control socket, and once that socket exists the sftp
 * client runs the batch through it. The client's lines go both to the progress parser and to a
 * bounded buffer for the failure message. Success needs a good exit and a marker for every file.
 * The master is a local object, so each return after its creation ends the process and removes the
 * socket.
 */
#include "remote/sftp_transfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/child_handle.h"
#include "platform/child_process.h"
#include "platform/write_all.h"
#include "remote/sftp_batch.h"
#include "remote/sftp_login.h"

namespace tandemix::remote {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Pause between two looks at the starting master, and so roughly the delay before a cancel is
// noticed there.
constexpr milliseconds kTick{50};
constexpr std::chrono::seconds kLoginDeadline{20};
constexpr std::chrono::seconds kCleanupDeadline{15};
constexpr std::string_view kCancelled = "Kopieren nach SFTP wurde abgebrochen";
// Output kept for the failure message; progress lines of a long upload need not all stay.
constexpr size_t kOutputKeep = 1 << 20;

IoError own(std::string text) { return IoError::own(IoErrorKind::Other, std::move(text)); }

// "-o" values name files the options parser of ssh reads: quoted as batch arguments are.
std::string option_path(std::string_view path) {
  std::string out = "\"";
  for (char c : path) {
    // Only backslash and double quote are escaped: a path a "b" becomes "a \"b\"" with the outer
    // quotes.
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

std::string bare_host(std::string_view host) {
  while (!host.empty() && host.front() == '[') host.remove_prefix(1);
  while (!host.empty() && host.back() == ']') host.remove_suffix(1);
  return std::string(host);
}

// ssh itself does not resolve "[::1]"; sftp needs the brackets to tell host from path.
std::string master_destination(const RemoteSpec& spec) { return spec.username + "@" + bare_host(spec.host); }

std::string client_destination(const RemoteSpec& spec) {
  const std::string host = bare_host(spec.host);
  // A colon marks an IPv6 address: "::1" and "[::1]" both end up as user@[::1], while a name or
  // IPv4 address stays bare.
  if (host.find(':') != std::string::npos) return spec.username + "@[" + host + "]";
  return spec.username + "@" + host;
}

Status write_batch(const std::string& path, const std::string& text) {
  // O_NOFOLLOW makes the call fail when the last part of the path is a symbolic link, instead of
  // writing through it.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return own("SFTP-Befehlsdatei konnte nicht erstellt werden: " + IoError::from_errno(errno).text());
  const bool written = write_all(fd, text.data(), text.size());
  // Saved at once, because close may change errno before the message is built.
  const int write_errno = errno;
  if (!written) {
    close(fd);
    return own("SFTP-Befehlsdatei konnte nicht erstellt werden: " + IoError::from_errno(write_errno).text());
  }
  // The mode given to open applies only to a newly created file and is narrowed by the umask; this
  // sets it for a file that was already there too.
  if (fchmod(fd, 0600) != 0) {
    const int mode_errno = errno;
    close(fd);
    return own("SFTP-Befehlsdatei konnte nicht geschützt werden: " + IoError::from_errno(mode_errno).text());
  }
  close(fd);
  return ok_status();
}

bool exists(const std::string& path) {
  struct stat meta {};
  // lstat does not follow links, so a dangling link counts as existing; a failed lstat for
  // whatever reason counts as absent.
  return lstat(path.c_str(), &meta) == 0;
}

// The running master: killed and its socket removed when this ends.
class Master {
 public:
  // Something left at this path would make wait_ready believe that the login was done, so it goes
  // before ssh starts.
  explicit Master(std::string socket) : socket_(std::move(socket)) { unlink(socket_.c_str()); }
  ~Master() {
    // Empty when start was not called or failed; then only the path is left to clean up.
    if (handle_) {
      if (!handle_->poll()) handle_->kill();
      // Waiting before the unlink gives ssh time to end, so that it does not create the socket
      // after its removal. The wait is bounded to three seconds.
      handle_->wait_for(std::chrono::seconds(3));
    }
    unlink(socket_.c_str());
  }
  Master(const Master&) = delete;
  Master& operator=(const Master&) = delete;

  Status start(const SftpTransferRequest& r, const std::string& port) {
    auto request = request_for(Program::Ssh,
                               {"-N", "-M", "-S", socket_, "-p", port, "-o", "StrictHostKeyChecking=yes", "-o",
                                "UserKnownHostsFile=" + option_path(r.known_hosts), "-o",
                                "GlobalKnownHostsFile=/dev/null", master_destination(r.spec)});
    if (!request) return own("SFTP-Anmeldung konnte nicht gestartet werden: " + request.error().text());
    // The password travels in the environment and not in the arguments, which other processes can
    // list. "force" makes ssh ask the askpass program even if it has a terminal.
    request.value().env = {{"SSH_ASKPASS", r.askpass},
                           {"SSH_ASKPASS_REQUIRE", "force"},
                           {"DISPLAY", "tandemix-sftp-master"},
                           {std::string(kAskpassPasswordVariable), r.password}};
    auto handle = ChildHandle::start(std::move(request.value()));
    if (!handle) return own("SFTP-Anmeldung konnte nicht gestartet werden: " + handle.error().text());
    handle_.emplace(std::move(handle.value()));
    return ok_status();
  }

  // Until the socket appears: fails when the master ends first, on cancel and at the deadline.
  Status wait_ready(const SftpTransferRequest& r) {
    const auto deadline = Clock::now() + kLoginDeadline;
    for (;;) {
      if (exists(socket_)) return ok_status();
      // A master that ended without a socket did not log in; its two output streams together
      // supply the reason.
      if (const auto outcome = handle_->poll()) {
        return own(sftp_failure_message(outcome->out + outcome->err, r.password));
      }
      if (r.cancel.is_cancelled()) return own(std::string(kCancelled));
      if (Clock::now() >= deadline) return own("Zeitüberschreitung bei der SFTP-Anmeldung");
      std::this_thread::sleep_for(kTick);
    }
  }

  const std::string& socket() const { return socket_; }

 private:
  std::string socket_;
  std::optional<ChildHandle> handle_;
};

// The client running `batch_file` over the master's connection.
Result<ChildRequest> client_request(const SftpTransferRequest& r, const std::string& batch_file, const std::string& port,
                                    const Master& master) {
  auto request = request_for(Program::Sftp,
                             {"-b", batch_file, "-P", port, "-o", "ControlPath=" + option_path(master.socket()), "-o",
                              "StrictHostKeyChecking=yes", "-o", "UserKnownHostsFile=" + option_path(r.known_hosts),
                              "-o", "GlobalKnownHostsFile=/dev/null", client_destination(r.spec)});
  // sftp runs the marker lines in $SHELL; a csh would read ">&2" differently.
  if (request) request.value().env = {{"SHELL", "/bin/sh"}};
  return request;
}

// After a run that failed or was cancelled while sending file `index`: its temporary upload
// name goes, so that no part of an upload stays on the server. Whatever this answers, the run's
// own error stands; it ignores the cancel flag and has a deadline of its own.
void remove_temporary_name(const SftpTransferRequest& r, const SftpBatch& batch, std::size_t index,
                           const std::string& port, const Master& master) {
  const std::string text = sftp_cleanup_batch(batch, index);
  // No text means that there is no temporary name to remove for this file.
  if (text.empty()) return;
  // A file of its own: the upload's batch file is left as it was for the caller.
  auto path = numbered_file("sftp-batch", "");
  if (!path) return;
  if (write_batch(path.value(), text)) {
    if (auto request = client_request(r, path.value(), port, master)) {
      // Only the deadline is set here, not the cancel flag; after a cancel the flag is already
      // raised and would stop the cleanup too.
      request.value().timeout = kCleanupDeadline;
      (void)run_child(std::move(request.value()));
    }
  }
  unlink(path.value().c_str());
}

Result<SftpTransferEnd> run_client(SftpTransferRequest& r, const SftpBatch& batch, const std::string& port,
                                   const Master& master) {
  // Needs batch_file to be set, which run_sftp_transfer does before it starts the master.
  auto request = client_request(r, *r.batch_file, port, master);
  if (!request) return own("Direkter SFTP-Client konnte nicht gestartet werden: " + request.error().text());
  request.value().pseudo_terminal = true;
  request.value().cancel = r.cancel.get();
  SftpOutputParser parser(batch.files, r.progress);
  std::string output;
  // The callback uses parser and output by reference; both live until after run_child returns. The
  // added newline makes the parser handle each line at once.
  request.value().on_out_line = [&](std::string_view line) {
    parser.feed(line);
    parser.feed("\n");
    // Past 1 MiB only the last 512 KiB stay, so the end of the output, where a failure shows, is
    // kept.
    if (output.size() > kOutputKeep) output.erase(0, output.size() - kOutputKeep / 2);
    output.append(line).push_back('\n');
  };
  parser.report_percent(0);
  auto outcome = run_child(std::move(request.value()));
  if (!outcome) return own("Direkter SFTP-Client konnte nicht gestartet werden: " + outcome.error().text());
  if (outcome.value().end == ChildEnd::Cancelled) {
    // files_done is also the index of the first unconfirmed file: with only file 0 confirmed it is
    // 1, the file being sent.
    remove_temporary_name(r, batch, parser.files_done(), port, master);
    return own(std::string(kCancelled));
  }
  parser.finish();
  // A zero exit status alone is not enough; a missing marker also counts as a failure.
  if (!outcome.value().succeeded() || parser.files_done() < parser.file_count()) {
    remove_temporary_name(r, batch, parser.files_done(), port, master);
    return own(sftp_failure_message(output, r.password));
  }
  parser.confirm_all();
  parser.report_percent(100);
  return batch.skipped ? SftpTransferEnd::SentWithSkips : SftpTransferEnd::Sent;
}

}  // namespace

Result<SftpTransferEnd> run_sftp_transfer(SftpTransferRequest& r) {
  auto batch = build_sftp_batch(r.spec.path, r.source, r.remote_path, r.overwrite, static_cast<long>(getpid()));
  if (!batch) return batch.error();
  // Nothing to send: the call ends without a batch file, a login or any progress report.
  if (!batch.value().has_commands) return SftpTransferEnd::SentWithSkips;
  auto path = numbered_file("sftp-batch", "");
  if (!path) return path.error();
  if (Status st = write_batch(path.value(), batch.value().text); !st) return st.error();
  // Set before the login, so the caller can delete the file even when a later step fails.
  r.batch_file = path.value();

  const std::string port = std::to_string(effective_port(r.spec));
  auto socket = unique_socket_path();
  if (!socket) return socket.error();
  // From here on the destructor covers every return, including a failed start.
  Master master(socket.value());
  if (Status st = master.start(r, port); !st) return st.error();
  if (Status st = master.wait_ready(r); !st) return st.error();
  return run_client(r, batch.value(), port, master);
}

}  // namespace tandemix::remote
