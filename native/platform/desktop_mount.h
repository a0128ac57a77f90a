#pragma once
// Mounting a network location by its URI through GIO, as the desktop's file manager does (GVfs
// on this system): GIO runs the mount on the main loop's thread, a mount operation supplied by
// the caller shows the sign-in dialog and may offer to keep the password in the keyring. The
// program itself never sees a password.

#include <chrono>
#include <functional>
#include <string>

typedef struct _GMountOperation GMountOperation;

namespace tandemix {

// How a mount by URI ended. GIO's error codes are sorted here, never its translated texts.
enum class DesktopMountEnd {
  Mounted,         // mounted now, or was already (ALREADY_MOUNTED)
  Unreachable,     // connection refused, host not found or unreachable, timed out, resolver, TLS
  GenericFailure,  // G_IO_ERROR_FAILED: the backend refused without a specific reason
  Failed,          // any other error (a cancelled sign-in, a refused password, ...)
  TimedOut,        // no answer within the deadline; the mount was cancelled
};

struct DesktopMountOutcome {
  DesktopMountEnd end = DesktopMountEnd::Failed;
  std::string local_path;  // the URI's local path after mounting (GVfs's FUSE folder); may be ""
  std::string detail;      // GIO's message, for diagnostics only
  bool already_mounted = false;  // Mounted, but it was before this call (by anyone)
};

// What the mount needs from the program's GUI side. Set once at start-up; tests script both.
struct DesktopMountHooks {
  // Runs the work on the thread of the GLib main loop and returns at once.
  std::function<void(std::function<void()>)> post_to_main;
  // Called on the main thread: a new mount operation that answers sign-in questions (GTK's
  // dialog in the program). A null answer mounts without one.
  std::function<GMountOperation*()> new_operation;
  // How long the caller waits for the outcome before the mount is cancelled.
  std::chrono::milliseconds deadline = std::chrono::seconds(120);
};

// Mounts the location enclosing `uri` and waits for the outcome, at most hooks.deadline. Call
// from a thread other than the main loop's, which must be running.
DesktopMountOutcome mount_uri_on_desktop(const std::string& uri, const DesktopMountHooks& hooks);

// GIO's local path of the URI (for a GVfs share, its folder below GVfs's FUSE mount); "" when
// there is none. Any thread.
std::string local_path_of_uri(const std::string& uri);

// The outcome GIO's error stands for (domain and code of a GError).
DesktopMountEnd classify_mount_error(unsigned int domain_quark, int code);

}  // namespace tandemix
