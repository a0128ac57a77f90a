#include "platform/child_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "platform/child_process_spawn.h"

namespace tandemix {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kTick{50};
// How long output may stay open after the child ended (a background descendant may hold it).
constexpr milliseconds kOutputGrace{150};
// How long a killed child may take to die before it is left to the background reaper
// (a process stuck in the kernel, on a dead network mount for example).
constexpr milliseconds kKillWait{2000};

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// One output stream: collected, or cut into lines for a handler.
class Stream {
 public:
  Stream(int fd, const LineHandler& handler, std::string& sink, const std::atomic<bool>* drop)
      : fd_(fd), handler_(handler), sink_(sink), drop_(drop) {}
  ~Stream() { close_fd(fd_); }
  int fd() const { return fd_; }

  // Reads what is there, at most 1 MiB so that a child that writes without pause cannot keep
  // the deadline and cancel checks away; closes the stream at end of file or on an error.
  void drain() {
    char buf[65536];
    for (int chunk = 0; chunk < 16; ++chunk) {
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n > 0) {
        take(std::string_view(buf, static_cast<size_t>(n)));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) return;
      finish();
      return;
    }
  }

  // Stops reading; an unterminated last line is still handed over.
  void finish() {
    close_fd(fd_);
    if (handler_ && !partial_.empty()) handler_(partial_);
    partial_.clear();
  }

 private:
  void take(std::string_view data) {
    if (!handler_) {
      if (drop_ && drop_->load()) {
        sink_.clear();
      } else {
        sink_.append(data);
      }
      return;
    }
    for (char c : data) {
      if (c == '\n' && after_cr_) {
        after_cr_ = false;
        continue;
      }
      after_cr_ = c == '\r';
      if (c == '\n' || c == '\r') {
        handler_(partial_);
        partial_.clear();
      } else {
        partial_.push_back(c);
      }
    }
  }

  int fd_;
  const LineHandler& handler_;
  std::string& sink_;
  const std::atomic<bool>* drop_;
  std::string partial_;
  bool after_cr_ = false;
};

// Blocks SIGPIPE on this thread while standard input is written, so that a child which closes
// its input early gives EPIPE and does not end the whole program; a SIGPIPE raised meanwhile
// is consumed.
class SigpipeBlock {
 public:
  SigpipeBlock() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
    sigset_t pending;
    sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
  }
  ~SigpipeBlock() {
    sigset_t pending;
    sigpending(&pending);
    if (!was_pending_ && sigismember(&pending, SIGPIPE) == 1) {
      const timespec zero{0, 0};
      sigtimedwait(&pipe_, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  SigpipeBlock(const SigpipeBlock&) = delete;
  SigpipeBlock& operator=(const SigpipeBlock&) = delete;

 private:
  sigset_t pipe_, old_;
  bool was_pending_ = false;
};

// Writes as much input as the pipe takes; closes it when all is written or the child stops
// reading.
void feed(int& fd, const std::string& input, size_t& written) {
  while (fd >= 0 && written < input.size()) {
    const ssize_t n = ::write(fd, input.data() + written, input.size() - written);
    if (n > 0) {
      written += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      return;
    } else {
      break;  // EPIPE: the child no longer reads
    }
  }
  close_fd(fd);
}

}  // namespace

namespace child_detail {

ChildOutcome supervise(Spawned& child, const ChildRequest& request,
                       const std::atomic<bool>* kill_request,
                       const std::atomic<bool>* stop_collecting) {
  SigpipeBlock sigpipe_block;
  const auto started = Clock::now();
  ChildOutcome outcome;
  Stream out(child.out, request.on_out_line, outcome.out, stop_collecting);
  Stream err(child.err, request.on_err_line, outcome.err, stop_collecting);
  child.out = child.err = -1;
  size_t written = 0;
  if (request.input && request.input->empty()) close_fd(child.input);

  bool exited = false;
  bool lost_status = false;
  int status = 0;
  std::optional<ChildEnd> kill_reason;
  Clock::time_point exited_at, killed_at;

  for (;;) {
    pollfd fds[4];
    nfds_t n = 0;
    auto add = [&](int fd, short events) {
      if (fd >= 0) fds[n++] = pollfd{fd, events, 0};
    };
    add(child.input, POLLOUT);
    add(out.fd(), POLLIN);
    add(err.fd(), POLLIN);
    if (!exited) add(child.pidfd, POLLIN);
    milliseconds wait = kTick;
    if (exited) {
      const auto left = std::chrono::duration_cast<milliseconds>(exited_at + kOutputGrace - Clock::now());
      wait = std::max(milliseconds(0), std::min(wait, left));
    }
    if (::poll(fds, n, static_cast<int>(wait.count())) < 0 && errno != EINTR) {
      std::this_thread::sleep_for(wait);  // out of memory for poll: keep the 50 ms rhythm
    }

    if (child.input >= 0) feed(child.input, *request.input, written);
    if (out.fd() >= 0) out.drain();
    if (err.fd() >= 0) err.drain();

    if (!exited) {
      const pid_t r = ::waitpid(child.pid, &status, WNOHANG);
      if (r < 0 && errno != EINTR) lost_status = true;  // reaped elsewhere (SIGCHLD ignored)
      if (r == child.pid || lost_status) {
        exited = true;
        exited_at = Clock::now();
        close_fd(child.input);
      }
    }
    const auto now = Clock::now();
    if (exited) {
      if ((out.fd() < 0 && err.fd() < 0) || now >= exited_at + kOutputGrace) break;
      continue;
    }
    if (!kill_reason) {
      const bool cancelled = (request.cancel && request.cancel->load()) ||
                             (kill_request && kill_request->load());
      if (cancelled) {
        kill_reason = ChildEnd::Cancelled;
      } else if (request.timeout && now - started >= *request.timeout) {
        kill_reason = ChildEnd::TimedOut;
      }
      if (kill_reason) {
        ::kill(request.own_process_group || request.pseudo_terminal ? -child.pid : child.pid, SIGKILL);
        killed_at = now;
        close_fd(child.input);
      }
    } else if (now - killed_at >= kKillWait) {
      reap_in_background(child.pid);
      break;
    }
  }

  out.finish();
  err.finish();
  close_fd(child.input);
  close_fd(child.pidfd);
  if (kill_reason) {
    outcome.end = *kill_reason;
  } else if (lost_status) {
    outcome.code = -1;
  } else if (WIFSIGNALED(status)) {
    outcome.end = ChildEnd::Signaled;
    outcome.code = WTERMSIG(status);
  } else {
    outcome.code = WEXITSTATUS(status);
  }
  return outcome;
}

}  // namespace child_detail

Result<ChildRequest> request_for(Program program, std::vector<std::string> args) {
  auto path = program_path(program);
  if (!path) return path.error();
  ChildRequest request;
  request.program = std::move(path.value());
  request.args = std::move(args);
  return request;
}

Result<pid_t> start_detached(ChildRequest request) { return child_detail::spawn_detached(request); }

Result<ChildOutcome> run_child(ChildRequest request) {
  auto child = child_detail::spawn(request);
  if (!child) return child.error();
  return child_detail::supervise(child.value(), request);
}

}  // namespace tandemix
