#pragma once
// The one typed error of the native half. It carries what failed (kind, errno or an own
// message, the path involved); it becomes user-facing text only at the command boundary.

#include <string>
#include <utility>
#include <variant>

namespace tandemix {

enum class IoErrorKind { NotFound, AlreadyExists, PermissionDenied, Interrupted, InvalidInput, Other };

struct IoError {
  IoErrorKind kind = IoErrorKind::Other;
  int code = 0;          // errno of this system; 0 when the error carries its own message
  std::string path;      // the path involved, empty when none
  std::string message;   // own message, used when code == 0

  // An error from errno; the kind follows the errno.
  static IoError from_errno(int err, std::string path = {});
  // An error with its own text (no errno).
  static IoError own(IoErrorKind kind, std::string message, std::string path = {});

  // "No such file or directory (os error 2)" or the own message; never names the path.
  std::string text() const;
  // "<path>: <text()>" when a path is set (a NUL in it shown as U+2400), else text().
  std::string text_with_path() const;
};

// "<untranslated system description> (os error N)", whatever locale the process runs in.
std::string os_error_text(int err);

// Which kind an errno stands for.
IoErrorKind kind_of_errno(int err);

// A value or an IoError. Small on purpose: `ok()`, `value()`, `error()`.
template <class T>
class Result {
 public:
  Result(T value) : v_(std::move(value)) {}            // NOLINT: implicit by design
  Result(IoError error) : v_(std::move(error)) {}      // NOLINT
  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  const IoError& error() const { return std::get<1>(v_); }
  T value_or(T fallback) const { return ok() ? value() : std::move(fallback); }

 private:
  std::variant<T, IoError> v_;
};

// Success without a value.
struct Unit {};
using Status = Result<Unit>;
inline Status ok_status() { return Unit{}; }

}  // namespace tandemix
