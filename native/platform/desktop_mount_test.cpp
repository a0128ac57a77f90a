/*
 * Checks classify_mount_error against a table of GIO error domains and codes, with no mount or
 * main loop involved.
 */
#include "platform/desktop_mount.h"

#include <gio/gio.h>

#include <gtest/gtest.h>

namespace tandemix {
namespace {

// GIO's error codes, never its translated messages, decide the outcome.
TEST(DesktopMount, ErrorCodesAreSortedByWhatTheyMean) {
  // Codes are numbered separately in each domain, so a number alone decides nothing:
  // G_RESOLVER_ERROR_NOT_FOUND and G_IO_ERROR_FAILED are both 0, yet one row expects Unreachable
  // and the other GenericFailure. The domain macros call functions that return quarks, so the
  // table is filled at run time.
  const struct {
    GQuark domain;
    int code;
    DesktopMountEnd end;
  } cases[] = {
      {G_IO_ERROR, G_IO_ERROR_ALREADY_MOUNTED, DesktopMountEnd::Mounted},
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, DesktopMountEnd::Unreachable},
      {G_IO_ERROR, G_IO_ERROR_HOST_NOT_FOUND, DesktopMountEnd::Unreachable},
      {G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE, DesktopMountEnd::Unreachable},
      {G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, DesktopMountEnd::Unreachable},
      {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, DesktopMountEnd::Unreachable},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, DesktopMountEnd::Unreachable},
      {G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, DesktopMountEnd::Unreachable},
      {G_IO_ERROR, G_IO_ERROR_FAILED, DesktopMountEnd::GenericFailure},
      {G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, DesktopMountEnd::Failed},
      {G_IO_ERROR, G_IO_ERROR_CANCELLED, DesktopMountEnd::Failed},
      {G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED, DesktopMountEnd::Failed},
      {G_FILE_ERROR, G_FILE_ERROR_FAILED, DesktopMountEnd::Failed},
  };
  for (const auto& c : cases) {
    // EXPECT_EQ lets the loop go on after a mismatch, so the trace has to tell which row failed.
    SCOPED_TRACE(std::string(g_quark_to_string(c.domain)) + " " + std::to_string(c.code));
    EXPECT_EQ(classify_mount_error(c.domain, c.code), c.end);
  }
}

}  // namespace
}  // namespace tandemix
