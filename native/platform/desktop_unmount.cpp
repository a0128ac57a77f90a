/*
 * Turns an unmount or eject into a command line from request_for and hands it to run_child,
 * passing on the error of whichever of the two fails.
 */
#include "platform/desktop_unmount.h"

namespace tandemix {

Result<ChildOutcome> run_desktop_step(DesktopStep step, const std::string& path,
                                      std::optional<std::chrono::milliseconds> limit) {
  Result<ChildRequest> request =
      request_for(Program::Gio, {"mount", step == DesktopStep::Unmount ? "-u" : "-e", path});
  if (!request) return request.error();
  // Without a limit the request keeps the timeout that request_for gave it.
  if (limit) request.value().timeout = *limit;
  return run_child(std::move(request.value()));
}

Program kernel_unmount_program(bool fuse) { return fuse ? Program::Fusermount3 : Program::Umount; }

Result<ChildOutcome> run_kernel_unmount(const std::string& path, bool fuse) {
  // fusermount3 needs -u to unmount, while umount takes the bare path.
  Result<ChildRequest> request = fuse ? request_for(Program::Fusermount3, {"-u", path})
                                      : request_for(Program::Umount, {path});
  if (!request) return request.error();
  return run_child(std::move(request.value()));
}

}  // namespace tandemix
