#pragma once
// The one way the native half runs outside programs: an argument list (no shell ever parses
// it), the inherited environment with changes, standard input written while the output is read,
// a deadline and a cancel flag checked every 50 ms, then SIGKILL. Environment values and
// standard input never appear in any message built here.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/io_error.h"
#include "platform/program_paths.h"

namespace tandemix {

// Receives one line of output without its terminator ("\n", "\r" or "\r\n"); must not throw.
using LineHandler = std::function<void(std::string_view line)>;

struct ChildRequest {
  std::string program;                 // absolute path of the executable
  std::vector<std::string> args;       // the arguments after the program's name
  // Changes to the inherited environment: a value sets the variable, nullopt removes it.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  // Set: inherited variables whose names it accepts are removed (before `env` applies).
  std::function<bool(std::string_view name)> drop_inherited;
  std::optional<std::string> input;    // standard input; nullopt gives an empty one
  std::optional<std::chrono::milliseconds> timeout;  // counted from the start
  const std::atomic<bool>* cancel = nullptr;         // set: the child is killed
  bool own_process_group = false;      // the child leads a new group, and SIGKILL hits the group
  std::optional<std::string> working_dir;  // the folder the child starts in; none: ours
  LineHandler on_out_line;             // set: standard output is handed over here, not collected
  LineHandler on_err_line;             // set: the same for standard error
  // An open file (>= 0) that receives both standard output and standard error directly, for a
  // log of a long-running helper: nothing is read or collected, and the line handlers stay
  // unused. Open it with O_APPEND so that both streams append. The caller keeps and closes it.
  int output_file = -1;
  // The child runs in a session of its own on a new pseudo-terminal (200 columns) that is its
  // standard input, output and error, for tools that only report progress to a terminal. Both
  // streams arrive as standard output, lines ending in CR LF; `input` and `output_file` are not
  // used; the child leads its own process group.
  bool pseudo_terminal = false;
};

enum class ChildEnd { Exited, Signaled, TimedOut, Cancelled };

struct ChildOutcome {
  ChildEnd end = ChildEnd::Exited;
  int code = 0;      // exit status when Exited (-1: status lost), signal number when Signaled
  std::string out;   // collected standard output (empty when handed to on_out_line)
  std::string err;   // collected standard error (empty when handed to on_err_line)
  bool succeeded() const { return end == ChildEnd::Exited && code == 0; }
};

// A request to run a table program; fails, starting nothing, when this system lacks it.
Result<ChildRequest> request_for(Program program, std::vector<std::string> args = {});

// Runs the request to its end on this thread; line handlers run on this thread, in order.
// Returns once the child has ended and its output is closed, or 150 ms after it ended when a
// descendant still holds the output. Fails only when the child cannot be started.
Result<ChildOutcome> run_child(ChildRequest request);

// Starts the request's program and lets it run on its own: standard input, output and error on
// /dev/null, in a session of its own, reaped by a thread of ours when it ends but never waited
// for. Input, deadline, cancel flag and line handlers are not used. Answers its process id;
// fails only when it cannot be started (a missing working folder included).
Result<pid_t> start_detached(ChildRequest request);

}  // namespace tandemix
