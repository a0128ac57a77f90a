/*
 * Maps errno values to error kinds and words errors on demand. An IoError holds just a raw code or
 * its own message; text() and text_with_path() build the wording when they are called.
 */
#include "platform/io_error.h"

#include <cerrno>
#include <cstring>

#include "platform/text.h"

namespace tandemix {

IoErrorKind kind_of_errno(int err) {
  switch (err) {
    case ENOENT: return IoErrorKind::NotFound;
    case EEXIST: return IoErrorKind::AlreadyExists;
    case EACCES: case EPERM: return IoErrorKind::PermissionDenied;
    case EINTR: return IoErrorKind::Interrupted;
    case EINVAL: return IoErrorKind::InvalidInput;
    default: return IoErrorKind::Other;
  }
}

std::string os_error_text(int err) {
  // strerrordesc_np is never translated, unlike strerror under a German locale.
  const char* desc = strerrordesc_np(err);
  // desc is null for a number the C library does not know, so 9999 gives "Unknown error 9999 (os
  // error 9999)".
  std::string text = desc ? desc : ("Unknown error " + std::to_string(err));
  return text + " (os error " + std::to_string(err) + ")";
}

IoError IoError::from_errno(int err, std::string path) {
  return IoError{kind_of_errno(err), err, std::move(path), {}};
}

IoError IoError::own(IoErrorKind kind, std::string message, std::string path) {
  return IoError{kind, 0, std::move(path), std::move(message)};
}

// Code 0 selects the own message, so from_errno(0) has an empty text, not a system description.
std::string IoError::text() const { return code != 0 ? os_error_text(code) : message; }

std::string IoError::text_with_path() const {
  return path.empty() ? text() : show_nul_bytes(path) + ": " + text();
}

}  // namespace tandemix
