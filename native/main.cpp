// Entry point: make the process safe to run, then hand over to the application shell.
#include <fcntl.h>
#include <glib.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include "platform/memory_return.h"
#include "shell/startup.h"

namespace {

// Descriptors 0-2 closed by whoever started us would otherwise be reused by the first file we
// open, and a stray write would land in it.
void reopen_closed_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1) {
      int null_fd = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (null_fd >= 0 && null_fd != fd) {
        dup2(null_fd, fd);
        close(null_fd);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  reopen_closed_standard_streams();
  // Listings and other large answers go back to the system once sent, instead of staying in
  // the arenas of the threads that built them.
  tandemix::limit_heap_retention();
  // A write to a closed pipe fails with EPIPE instead of ending the process.
  signal(SIGPIPE, SIG_IGN);
  // One name for the program wherever it is looked up: ps, pgrep and top read the main thread's
  // name, the window system and GLib's messages the program name.
  pthread_setname_np(pthread_self(), "tandemix");
  g_set_prgname("tandemix");
  return tandemix::run(argc, argv);
}
