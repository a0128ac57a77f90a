/*
 * Mounts a URI through GIO and waits for the answer with a deadline. mount_uri_on_desktop posts
 * the GIO call to the main loop and sleeps on the condition variable of a PendingMount; the
 * mounted callback stores the outcome there and wakes it. Whichever comes first, answer or
 * timeout, is kept. The main loop's own thread must not call this, since the wait would hold up
 * the callback it is waiting for.
 */
#include "platform/desktop_mount.h"

#include <gio/gio.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace tandemix {
namespace {

// Shared by the waiting thread and the main-loop callbacks; either may outlive the other.
struct PendingMount {
  std::mutex mu;  // guards outcome
  std::condition_variable cv;
  std::optional<DesktopMountOutcome> outcome;
  GCancellable* cancellable = g_cancellable_new();  // touched on the main thread only
  GFile* file = nullptr;                            // main thread only
  ~PendingMount() {
    g_object_unref(cancellable);
    if (file) g_object_unref(file);
  }
  void finish(DesktopMountOutcome result) {
    std::lock_guard<std::mutex> lock(mu);
    if (!outcome) outcome = std::move(result);
    cv.notify_all();
  }
};

void mounted(GObject* source, GAsyncResult* result, gpointer data) {
  // Takes over the heap-allocated reference made for this call, so it is dropped exactly once when
  // the callback returns.
  std::unique_ptr<std::shared_ptr<PendingMount>> pending(static_cast<std::shared_ptr<PendingMount>*>(data));
  GError* error = nullptr;
  DesktopMountOutcome outcome;
  if (g_file_mount_enclosing_volume_finish(G_FILE(source), result, &error)) {
    outcome.end = DesktopMountEnd::Mounted;
  } else {
    // An "already mounted" error is classified as Mounted, so the path lookup below runs for it
    // too.
    outcome.end = classify_mount_error(error->domain, error->code);
    outcome.already_mounted = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_ALREADY_MOUNTED);
    outcome.detail = error->message;
    g_error_free(error);
  }
  if (outcome.end == DesktopMountEnd::Mounted) {
    // Null means that the location has no local path; local_path then stays empty.
    if (char* path = g_file_get_path(G_FILE(source))) {
      outcome.local_path = path;
      g_free(path);
    }
  }
  (*pending)->finish(std::move(outcome));
}

}  // namespace

std::string local_path_of_uri(const std::string& uri) {
  GFile* file = g_file_new_for_uri(uri.c_str());
  char* path = g_file_get_path(file);
  std::string out = path ? path : "";
  g_free(path);
  g_object_unref(file);
  return out;
}

DesktopMountEnd classify_mount_error(unsigned int domain, int code) {
  // Error codes have a meaning only within their domain, so the domain is checked before the code.
  if (domain == G_RESOLVER_ERROR || domain == G_TLS_ERROR) return DesktopMountEnd::Unreachable;
  if (domain != G_IO_ERROR) return DesktopMountEnd::Failed;
  switch (code) {
    case G_IO_ERROR_ALREADY_MOUNTED:
      return DesktopMountEnd::Mounted;
    case G_IO_ERROR_CONNECTION_REFUSED:
    case G_IO_ERROR_HOST_NOT_FOUND:
    case G_IO_ERROR_HOST_UNREACHABLE:
    case G_IO_ERROR_NETWORK_UNREACHABLE:
    case G_IO_ERROR_TIMED_OUT:
      return DesktopMountEnd::Unreachable;
    case G_IO_ERROR_FAILED:
      return DesktopMountEnd::GenericFailure;
    default:
      return DesktopMountEnd::Failed;
  }
}

DesktopMountOutcome mount_uri_on_desktop(const std::string& uri, const DesktopMountHooks& hooks) {
  auto pending = std::make_shared<PendingMount>();
  // The posted function may run after this call has timed out and returned, so it holds copies and
  // no reference to hooks.
  auto new_operation = hooks.new_operation;
  hooks.post_to_main([pending, uri, new_operation] {
    pending->file = g_file_new_for_uri(uri.c_str());
    GMountOperation* operation = new_operation ? new_operation() : nullptr;
    g_file_mount_enclosing_volume(pending->file, G_MOUNT_MOUNT_NONE, operation, pending->cancellable,
                                  mounted, new std::shared_ptr<PendingMount>(pending));
    if (operation) g_object_unref(operation);
  });
  std::unique_lock<std::mutex> lock(pending->mu);
  // The condition is also checked before sleeping, so an answer that arrives before the wait
  // begins is not missed.
  if (pending->cv.wait_for(lock, hooks.deadline, [&] { return pending->outcome.has_value(); })) {
    return *pending->outcome;
  }
  // The mount may still end later: its callback then finds the outcome taken and changes nothing.
  pending->outcome = DesktopMountOutcome{DesktopMountEnd::TimedOut, "", "no answer within the deadline"};
  // Cancelling can lead to finish, which locks the same mutex.
  lock.unlock();
  hooks.post_to_main([pending] { g_cancellable_cancel(pending->cancellable); });
  return DesktopMountOutcome{DesktopMountEnd::TimedOut, "", "no answer within the deadline"};
}

}  // namespace tandemix
