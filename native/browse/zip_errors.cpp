/*
 * Turns libzip errors into the user-facing texts. The overload for a code pair builds a
 * short-lived error object and passes it to the other overload, which first picks a fixed phrase
 * by code, then tries the codes that carry a system error, and falls back to libzip's own wording.
 */
#include "browse/zip_errors.h"

#include <zlib.h>

#include "platform/io_error.h"

namespace tandemix {
namespace {

// libzip's words for the errors that carry a system error, which its own text would add in the
// process's language.
const char* system_error_words(int code) {
  switch (code) {
    case ZIP_ER_RENAME: return "Renaming temporary file failed";
    case ZIP_ER_CLOSE: return "Closing zip archive failed";
    case ZIP_ER_SEEK: return "Seek error";
    case ZIP_ER_READ: return "Read error";
    case ZIP_ER_WRITE: return "Write error";
    case ZIP_ER_OPEN: return "Can't open file";
    case ZIP_ER_TMPOPEN: return "Failure to create temporary file";
    case ZIP_ER_REMOVE: return "Can't remove file";
    case ZIP_ER_TELL: return "Tell error";
    // Null tells zip_error_text that the code carries no system error, so it goes on to libzip's
    // text.
    default: return nullptr;
  }
}

}  // namespace

std::string zip_error_text(const zip_error_t& error) {
  const int code = error.zip_err;
  switch (code) {
    case ZIP_ER_CRC:
      return "Invalid checksum";
    case ZIP_ER_COMPNOTSUPP:
      return "unsupported Zip archive: Compression method not supported";
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
      return "unsupported Zip archive: Password required to decrypt file";
    case ZIP_ER_MULTIDISK:
      return "unsupported Zip archive: Support for multi-disk files is not implemented";
    case ZIP_ER_ZLIB:
      // For this code sys_err holds a zlib status, not an errno, hence zError.
      return std::string("invalid Zip archive: Zlib error: ") + zError(error.sys_err);
    case ZIP_ER_EOF:
      return "i/o error: Premature end of file";
    default:
      break;
  }
  if (const char* words = system_error_words(code)) {
    // The system's reason wins when there is one: ZIP_ER_OPEN with sys_err 0 gives "i/o error:
    // Can't open file".
    return std::string("i/o error: ") + (error.sys_err != 0 ? os_error_text(error.sys_err) : words);
  }
  zip_error_t plain;  // an error without system detail: libzip's fixed English text
  zip_error_init_with_code(&plain, code);
  std::string text = std::string("invalid Zip archive: ") + zip_error_strerror(&plain);
  // The string from zip_error_strerror belongs to `plain`, so it is copied into `text` before
  // this.
  zip_error_fini(&plain);
  return text;
}

std::string zip_error_text(int zip_code, int system_code) {
  zip_error_t error;
  zip_error_init(&error);
  zip_error_set(&error, zip_code, system_code);
  std::string text = zip_error_text(error);
  zip_error_fini(&error);
  return text;
}

}  // namespace tandemix
