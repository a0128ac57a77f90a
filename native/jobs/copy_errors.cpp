/*
 * Makes and recognises the cancellation by kind, code 0 and exact text, so the error
 * prefix_entry_error returns no longer counts as one; callers test before prefixing.
 */
#include "jobs/copy_errors.h"

#include <string>

namespace tandemix {

namespace {
constexpr const char* kCancelled = "cancelled";
}

IoError cancelled_error() { return IoError::own(IoErrorKind::Interrupted, kCancelled); }

bool is_cancellation(const IoError& error) {
  return error.kind == IoErrorKind::Interrupted && error.code == 0 && error.message == kCancelled;
}

IoError prefix_entry_error(std::string_view path, const IoError& error) {
  IoError out = IoError::own(error.kind, std::string(path) + ": " + error.text(), error.path);
  return out;
}

}  // namespace tandemix
