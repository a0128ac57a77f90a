/*
 * Starts child processes with posix_spawn. Each start first passes check_request, then places
 * descriptors 0-2 as file actions in a SpawnSetup, and start_program adds the working folder, the
 * closing of other descriptors, signal state, argv and envp. File actions run in the child in the
 * order they were added, so the streams must be placed before start_program is called. Descriptors
 * stay in Fd objects until the start has succeeded, so an early error return closes them; after
 * that the parent's ends are released into Spawned.
 */
#include "platform/child_process_spawn.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace tandemix::child_detail {
namespace {

bool has_nul(const std::string& s) { return s.find('\0') != std::string::npos; }

// Checks what exec would silently cut or misread. Messages never quote environment values.
Status check_request(const ChildRequest& r) {
  // The empty check comes first because front() needs at least one character. "/bin/cat" passes
  // and "cat" fails, as no PATH search is done.
  if (r.program.empty() || r.program.front() != '/' || has_nul(r.program)) {
    return IoError::own(IoErrorKind::InvalidInput, "Programmpfad ist nicht absolut", r.program);
  }
  if (r.working_dir && has_nul(*r.working_dir)) {
    return IoError::own(IoErrorKind::InvalidInput, "Arbeitsordner enthält ein Nullbyte");
  }
  for (const auto& a : r.args) {
    if (has_nul(a)) return IoError::own(IoErrorKind::InvalidInput, "Argument enthält ein Nullbyte");
  }
  for (const auto& [name, value] : r.env) {
    // A '=' in the name would shift the border to the value: name "A=B" with value "c" would read
    // as A set to "B=c".
    if (name.empty() || name.find('=') != std::string::npos || has_nul(name) ||
        (value && has_nul(*value))) {
      return IoError::own(IoErrorKind::InvalidInput, "ungültige Umgebungsvariable");
    }
  }
  return ok_status();
}

// Owns descriptors until they are handed on.
struct Fd {
  int fd = -1;
  Fd() = default;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    // Forgetting the number makes a second reset, or the destructor after it, do nothing instead
    // of closing a number that may since belong to someone else.
    fd = -1;
  }
  int release() { int f = fd; fd = -1; return f; }
};

// Moves a new descriptor above 2 so that placing the child's 0-2 cannot clobber it.
int above_stdio(int fd) {
  if (fd > 2) return fd;
  // Takes the lowest free number from 3 up. On failure the result is -1 and the old descriptor is
  // closed all the same, so the caller has only the result to check.
  int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  ::close(fd);
  return moved;
}

Status make_pipe(Fd& read_end, Fd& write_end) {
  int p[2];
  // Setting close-on-exec in the same call leaves no moment in which another thread's child could
  // inherit an end and hold the pipe open.
  if (::pipe2(p, O_CLOEXEC) != 0) return IoError::from_errno(errno);
  read_end.fd = above_stdio(p[0]);
  write_end.fd = above_stdio(p[1]);
  if (read_end.fd < 0 || write_end.fd < 0) return IoError::from_errno(errno);
  return ok_status();
}

std::vector<std::string> environment_for(const ChildRequest& r) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    // For an entry without '=', find gives npos and the whole entry counts as the name.
    const auto name = entry.substr(0, entry.find('='));
    bool changed = r.drop_inherited && r.drop_inherited(name);
    // An inherited entry that is also in r.env is left out here, so a set variable appears once,
    // and one with no value disappears.
    for (const auto& change : r.env) changed = changed || change.first == name;
    if (!changed) env.emplace_back(entry);
  }
  for (const auto& [name, value] : r.env) {
    if (value) env.push_back(name + "=" + *value);
  }
  return env;
}

// The pointers lead into the strings' own buffers, so the vector passed in must outlive the result
// and stay unchanged. The closing null is the end mark exec expects.
std::vector<char*> pointers_to(std::vector<std::string>& strings) {
  std::vector<char*> ptrs;
  ptrs.reserve(strings.size() + 1);
  for (auto& s : strings) ptrs.push_back(s.data());
  ptrs.push_back(nullptr);
  return ptrs;
}

// posix_spawn attributes and file actions, destroyed with the object.
struct SpawnSetup {
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  SpawnSetup() {
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_init(&actions);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
};

// Starts the program with the standard streams that `setup` already places; sets the working
// folder, closes every other descriptor and gives the child default signal handling.
Result<pid_t> start_program(const ChildRequest& request, SpawnSetup& setup, short extra_flags) {
  // This runs in the child: the parent's folder stays as it is, and a missing folder comes back as
  // the error of the start.
  if (request.working_dir) {
    posix_spawn_file_actions_addchdir_np(&setup.actions, request.working_dir->c_str());
  }
  // Has to be the last action, because the descriptors copied onto 0-2 lie at 3 or above and are
  // still needed until then.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);

  // The parent may ignore SIGPIPE or block signals; the child starts from the defaults.
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&setup.attr, &all);
  posix_spawnattr_setsigmask(&setup.attr, &none);
  // The attributes set above take effect only with their flag.
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | extra_flags;
  // A session leader leads its group already and may not change it.
  if (request.own_process_group && (extra_flags & POSIX_SPAWN_SETSID) == 0) {
    flags |= POSIX_SPAWN_SETPGROUP;
    // Group 0 means a new group numbered like the child's pid, so one signal to that group reaches
    // its descendants too.
    posix_spawnattr_setpgroup(&setup.attr, 0);
  }
  posix_spawnattr_setflags(&setup.attr, flags);

  std::vector<std::string> argv_strings;
  // By convention argv[0] is the bare name: "/bin/sh" has its last slash at 4, so substr(5) gives
  // "sh".
  argv_strings.push_back(request.program.substr(request.program.rfind('/') + 1));
  argv_strings.insert(argv_strings.end(), request.args.begin(), request.args.end());
  auto argv = pointers_to(argv_strings);
  auto env_strings = environment_for(request);
  auto envp = pointers_to(env_strings);

  pid_t pid = -1;
  const int rc =
      ::posix_spawn(&pid, request.program.c_str(), &setup.actions, &setup.attr, argv.data(),
                    envp.data());
  // posix_spawn returns its error number instead of setting errno.
  if (rc != 0) return IoError::from_errno(rc, request.program);
  return pid;
}

}  // namespace

namespace {

// The child on a new terminal: opening the terminal by name in its new session makes it the
// controlling one, so that the child and its own children see a real terminal throughout.
Result<Spawned> spawn_on_terminal(const ChildRequest& request) {
  Fd master, slave;
  winsize size{};
  size.ws_row = 50;
  size.ws_col = 200;
  if (::openpty(&master.fd, &slave.fd, nullptr, nullptr, &size) != 0) return IoError::from_errno(errno);
  master.fd = above_stdio(master.fd);
  slave.fd = above_stdio(slave.fd);
  if (master.fd < 0 || slave.fd < 0) return IoError::from_errno(errno);
  ::fcntl(master.fd, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave.fd, F_SETFD, FD_CLOEXEC);
  char name[128];
  if (::ptsname_r(master.fd, name, sizeof name) != 0) return IoError::from_errno(errno);

  SpawnSetup setup;
  // The new session exists before file actions run, so this open happens inside it. It is
  // read-write because 1 and 2 become copies of it.
  posix_spawn_file_actions_addopen(&setup.actions, 0, name, O_RDWR, 0);
  posix_spawn_file_actions_adddup2(&setup.actions, 0, 1);
  posix_spawn_file_actions_adddup2(&setup.actions, 0, 2);
  auto pid = start_program(request, setup, POSIX_SPAWN_SETSID);
  if (!pid) return pid.error();
  slave.reset();  // the end of output is seen once the child and its descendants close theirs

  Spawned s;
  s.pid = pid.value();
  ::fcntl(master.fd, F_SETFL, ::fcntl(master.fd, F_GETFL) | O_NONBLOCK);
  s.out = master.release();
  s.pidfd = static_cast<int>(::syscall(SYS_pidfd_open, s.pid, 0));
  if (s.pidfd >= 0) ::fcntl(s.pidfd, F_SETFD, FD_CLOEXEC);
  return s;
}

}  // namespace

Result<Spawned> spawn(const ChildRequest& request) {
  if (auto st = check_request(request); !st) return st.error();
  // This branch leaves before the pipes are made, so input and output_file are not looked at here.
  if (request.pseudo_terminal) return spawn_on_terminal(request);

  Fd in_read, in_write, out_read, out_write, err_read, err_write;
  if (request.input) {
    if (auto st = make_pipe(in_read, in_write); !st) return st.error();
  }
  if (request.output_file < 0) {
    if (auto st = make_pipe(out_read, out_write); !st) return st.error();
    if (auto st = make_pipe(err_read, err_write); !st) return st.error();
  }

  SpawnSetup setup;
  if (request.input) {
    posix_spawn_file_actions_adddup2(&setup.actions, in_read.fd, 0);
  } else {
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  }
  if (request.output_file >= 0) {
    // Both streams become copies of one open file and share its position. The caller's own
    // descriptor is neither closed nor taken over.
    posix_spawn_file_actions_adddup2(&setup.actions, request.output_file, 1);
    posix_spawn_file_actions_adddup2(&setup.actions, request.output_file, 2);
  } else {
    posix_spawn_file_actions_adddup2(&setup.actions, out_write.fd, 1);
    posix_spawn_file_actions_adddup2(&setup.actions, err_write.fd, 2);
  }
  auto pid = start_program(request, setup, 0);
  if (!pid) return pid.error();

  Spawned s;
  s.pid = pid.value();
  // Each pipe end has its own status flags, so the child's ends stay blocking. Pipes that were not
  // made hold -1 and are skipped.
  for (Fd* fd : {&in_write, &out_read, &err_read}) {
    if (fd->fd >= 0) ::fcntl(fd->fd, F_SETFL, ::fcntl(fd->fd, F_GETFL) | O_NONBLOCK);
  }
  // The child's ends stay in their Fd and close on return; a write end left open here would keep
  // the reader from ever seeing the end of output.
  s.input = in_write.release();
  s.out = out_read.release();
  s.err = err_read.release();
  // Must come before anyone waits for the child, while its pid still stands for it. A failure
  // gives -1 and does not undo the start.
  s.pidfd = static_cast<int>(::syscall(SYS_pidfd_open, s.pid, 0));
  if (s.pidfd >= 0) ::fcntl(s.pidfd, F_SETFD, FD_CLOEXEC);
  return s;
}

Result<pid_t> spawn_detached(const ChildRequest& request) {
  if (auto st = check_request(request); !st) return st.error();
  SpawnSetup setup;
  posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&setup.actions, 2, "/dev/null", O_WRONLY, 0);
  auto pid = start_program(request, setup, POSIX_SPAWN_SETSID);
  // From here the background thread does the waiting, so the caller must not wait for this pid
  // itself.
  if (pid) reap_in_background(pid.value());
  return pid;
}

void reap_in_background(pid_t pid) {
  std::thread([pid] {
    int status = 0;
    // Only an interrupted wait is repeated; any other error ends the thread.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace tandemix::child_detail
